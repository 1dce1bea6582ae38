/*
 * Decodes a model tree from its keyed items and checks it strictly on the way. Item 1 is the
 * header, which names the root; from there the Decoder opens further items by key and recurses
 * through children, shared nodes, parts and attributes. A Cursor reads the fields of one item in
 * order, and a Flags object tells which optional fields are present; at the end both insist that
 * nothing is left over. Facts about the whole tree are gathered in the Decoder's members and
 * compared once the root has been read. The functions at the end search a decoded tree or describe
 * it as text.
 */
#include "support/tree_reader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace ZR::Testing {
namespace {

void Require(bool holds, std::string_view what) {
  if (!holds) throw std::runtime_error("Invalid model tree: " + std::string(what));
}

// A read position in one item. Each read checks that the bytes are there, copies them out and
// moves on, so the order of the calls must be the order of the fields.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : rest_(bytes) {}

  template <typename T>
  T Read() {
    Require(rest_.size() >= sizeof(T), "an item ends inside a field");
    T value;
    // Fields follow one another without alignment, so the value is copied instead of being read
    // through a cast pointer.
    std::memcpy(&value, rest_.data(), sizeof(T));
    rest_ = rest_.subspan(sizeof(T));
    return value;
  }

  uint32_t Word() { return Read<uint32_t>(); }

  bool Bool() {
    const auto byte = Read<uint8_t>();
    Require(byte <= 1, "a truth value is neither 0 nor 1");
    return byte == 1;
  }

  std::string Text() {
    const auto end = std::ranges::find(rest_, 0);
    Require(end != rest_.end(), "an item ends inside a text");
    std::string text(rest_.begin(), end);
    // Steps over the terminating zero as well: "ab" takes 3 bytes and an empty text takes 1.
    rest_ = rest_.subspan(text.size() + 1);
    return text;
  }

  std::string FilledText() {
    std::string text = Text();
    // Used where a flag announces the text; an absent text has to be expressed by a clear flag.
    Require(!text.empty(), "an announced text is empty");
    return text;
  }

  template <typename ReadOne>
  auto Repeat(uint32_t count, ReadOne readOne) {
    // An element takes at least one byte, so a larger count can't be met. This stops a corrupt
    // count before the loop starts. A count of 0 gives an empty list.
    Require(count <= rest_.size(), "a count exceeds the item");
    std::vector<decltype(readOne())> list;
    for (uint32_t i = 0; i < count; ++i) list.push_back(readOne());
    return list;
  }

  // A count, which is not 0, and that many elements.
  template <typename ReadOne>
  auto List(ReadOne readOne) {
    const uint32_t count = Word();
    Require(count != 0, "an announced list is empty");
    return Repeat(count, readOne);
  }

  std::vector<uint32_t> Words() {
    return List([this] { return Word(); });
  }

  bool AtEnd() const { return rest_.empty(); }
  void Finish() const { Require(AtEnd(), "bytes are left over in an item"); }

 private:
  std::span<const uint8_t> rest_;
};

// The flags of a record. Each is asked for once, and any that nobody asked for is an error.
class Flags {
 public:
  explicit Flags(uint64_t bits) : bits_(bits) {}

  bool Take(uint64_t bit) {
    const bool set = (bits_ & bit) != 0;
    // The bit is cleared as it is read, so whatever Finish still finds is a flag that the reader
    // has no field for.
    bits_ &= ~bit;
    return set;
  }
  // Names a bit of the upper half as if it were in a word of its own: 0x10 stands for
  // 0x1000000000.
  bool TakeHigh(uint64_t bit) { return Take(bit << 32); }
  void Expect(uint64_t bit) { Require(Take(bit), "a mandatory flag is clear"); }
  void Finish() const { Require(bits_ == 0, "a record has an unknown flag"); }

 private:
  uint64_t bits_;
};

TreeAttribute ReadAttribute(Cursor& in) {
  Flags flags(in.Word());
  TreeAttribute attribute;
  attribute.title = in.Text();
  if (flags.Take(0x1)) attribute.entryTitle = in.FilledText();
  attribute.valueKind = in.Read<uint8_t>();
  Require(attribute.valueKind <= 5, "unknown value kind");
  attribute.value = in.Text();
  if (flags.Take(0x2)) attribute.units = in.List([&] { return in.Read<TreeUnit>(); });
  flags.Finish();
  return attribute;
}

TreeAttributes ReadIndexAttributes(Cursor& in) {
  TreeAttributes list = in.List([&] { return ReadAttribute(in); });
  // List refuses an empty list, so the first element exists. Kind 5 marks a filler, which has to
  // be a single attribute with neither title nor value; it becomes an empty list, so that the
  // entries after it keep their positions.
  if (list[0].valueKind != 5) return list;
  Require(AttributeTexts(list) == std::vector<std::string>{"="}, "a filler is not empty");
  return {};
}

TreeDescriptor ReadDescriptor(Cursor& in, const std::map<uint8_t, uint32_t>& valueCounts) {
  const auto code = in.Read<uint8_t>();
  Require(valueCounts.contains(code), "unknown descriptor code");
  // The code alone decides how many floats follow: 3 is followed by 7 of them in ReadFace, 9 by
  // none. A wrong count would shift everything read after it.
  return {code, in.Repeat(valueCounts.at(code), [&] { return in.Read<float>(); })};
}

TreeDescriptor ReadFace(Cursor& in) {
  // Built on the first call and kept for the later ones.
  static const auto kValueCounts = [] {
    std::map<uint8_t, uint32_t> counts{{3, 7}, {4, 6}, {5, 8}, {6, 0}, {7, 7}, {8, 8}};
    for (uint8_t code = 9; code <= 20; ++code) counts[code] = 0;
    return counts;
  }();
  return ReadDescriptor(in, kValueCounts);
}

TreeDescriptor ReadEdge(Cursor& in) {
  static const std::map<uint8_t, uint32_t> kValueCounts{{1, 1}, {2, 7}, {6, 1}};
  return ReadDescriptor(in, kValueCounts);
}

TreeLayer ReadLayer(Cursor& in) {
  Flags flags(in.Word());
  TreeLayer layer;
  layer.index = in.Word();
  if (flags.Take(0x1)) layer.name = in.FilledText();
  flags.Finish();
  return layer;
}

TreeFilter ReadFilter(Cursor& in) {
  Flags flags(in.Word());
  TreeFilter filter;
  filter.fromList = in.Bool();
  // A mandatory flag takes no bytes itself, so it can be checked between two reads.
  flags.Expect(0x8);
  filter.index = in.Word();
  if (flags.Take(0x1)) filter.name = in.FilledText();
  filter.filterFlag = in.Bool();
  if (flags.Take(0x2)) {
    filter.layerFlag = in.Bool();
    filter.layers = in.Words();
  }
  if (flags.Take(0x4)) {
    filter.entityFlag = in.Bool();
    filter.nodes = in.Words();
  }
  flags.Finish();
  return filter;
}

TreeBimRelationship ReadBimRelationship(Cursor& in) {
  // Braces evaluate their elements from left to right, which makes the two texts and the truth
  // value come out in file order. Arguments in parentheses would not guarantee that. Other braced
  // reads below depend on the same rule.
  const auto readMember = [&] { return TreeBimMember{in.Text(), in.Text(), in.Bool()}; };
  Flags flags(in.Word());
  flags.Expect(0x1);
  flags.Expect(0x4);
  TreeBimRelationship relationship{in.Word(), readMember(), {}};
  if (flags.Take(0x2)) relationship.related = in.List(readMember);
  flags.Finish();
  return relationship;
}

// Assemblies, parts, items and instances begin with 64 bits of flags. Views and geometries have 32
// and do not come through here.
Flags ReadNodeFlags(Cursor& in) {
  Flags flags(in.Read<uint64_t>());
  flags.Expect(0x40000000);
  return flags;
}

// Good for one Decode only: the sets of seen keys and ids are not cleared, so a second run would
// fail on item 1. It keeps a reference to the items, which must outlive it.
class Decoder {
 public:
  explicit Decoder(const KeyedDataItems& items) : items_(items) {}

  DecodedTree Decode() {
    Cursor in = Open(1);
    Require(in.Read<std::array<uint32_t, 5>>() == std::array{0x40800000u, 5u, 26u, 3u, 0u},
            "the header has another format or version");
    Flags flags(in.Word());
    flags.Expect(0x40);
    const uint32_t rootKey = in.Word();
    DecodedTree tree;
    tree.hasDrawings = in.Bool();
    tree.hasBrepData = in.Bool();
    if (flags.Take(0x4)) tree.modelName = in.FilledText();
    tree.fileInfo = in.Word();
    flags.Finish();
    in.Finish();

    tree.root = ReadAssembly(rootKey, /*isRoot=*/true);
    tree.entityTypes = entityTypes_;
    // What the header claims can be compared only now, because the two members are set while the
    // nodes are read.
    Require(tree.hasDrawings == sawDrawing_, "the header is wrong about drawings");
    Require(tree.hasBrepData == sawBrepData_, "the header is wrong about B-rep data");
    // A reference may come before the item it targets, so the targets are collected and looked up
    // after the whole tree is known.
    for (const uint32_t target : targets_)
      Require(itemIds_.contains(target), "a target is no item");
    return tree;
  }

 private:
  Cursor Open(uint32_t key) {
    Require(items_.contains(key), "item " + std::to_string(key) + " is missing");
    // This also ends cycles: an assembly that names itself as a child would open its key a second
    // time and throw instead of recursing for ever.
    Require(openedKeys_.insert(key).second, "an item is used twice");
    return Cursor(items_.at(key));
  }

  uint32_t ReadId(Cursor& in) {
    const uint32_t id = in.Word();
    // One set serves nodes, items, instances, views and geometries alike, so an id is unique
    // across kinds.
    Require(ids_.insert(id).second, "a node id is used twice");
    return id;
  }

  TreeAttributes ReadAttributeItem(uint32_t key) {
    Cursor in = Open(key);
    TreeAttributes list;
    // This list has no count and runs to the end of the item. The body goes first, so an item
    // without bytes fails in the read.
    do list.push_back(ReadAttribute(in));
    while (!in.AtEnd());
    return list;
  }

  void ReadEntityTypes(Cursor& in) {
    const auto entries = in.List([&] { return std::pair{in.Text(), in.Word()}; });
    std::map<uint32_t, std::string> byIndex;
    for (const auto& [text, index] : entries) byIndex[index] = text;
    // Equal sizes rule out a repeated index, and a last index of size - 1 then rules out gaps. The
    // indices 0 and 2 fail, since 2 is not 1.
    Require(byIndex.size() == entries.size() && byIndex.rbegin()->first == entries.size() - 1,
            "the entity types are not numbered from 0");
    for (const auto& entry : byIndex) entityTypes_.push_back(entry.second);
  }

  // Reads the fields that all these nodes share, in file order. The caller has taken the node
  // flags and goes on with the same Cursor and Flags, calling Finish when its own fields are done.
  void ReadCommon(Cursor& in, Flags& flags, TreeNode& node) {
    flags.Expect(0x1);
    node.id = ReadId(in);
    if (flags.Take(0x2)) node.name = in.FilledText();
    flags.Expect(0x4);
    Flags visibility(in.Read<uint8_t>());
    node.removed = visibility.Take(0x1);
    node.shown = visibility.Take(0x2);
    visibility.Finish();
    if (flags.Take(0x8)) {
      node.matrix = in.Read<TreeMatrix>();
      // The matrix is optional, and an identity has to be expressed by leaving it out.
      Require(node.matrix != kTreeIdentity, "an identity matrix is stored");
    }
    if (flags.Take(0x100)) {
      node.attributesKey = in.Word();
      node.attributes = ReadAttributeItem(*node.attributesKey);
    }
    if (flags.Take(0x2000000)) node.prcId = in.FilledText();
    if (flags.Take(0x4000000)) node.cascadedValue = in.Word();
    if (flags.TakeHigh(0x10)) {
      const uint32_t index = in.Word();
      // Works only because the root reads the table before its own common fields, and so before
      // any other node.
      Require(index < entityTypes_.size(), "an entity type is not in the table");
      node.entityType = entityTypes_[index];
    }
    if (flags.TakeHigh(0x20)) node.globalId = in.FilledText();
  }

  TreeInstance ReadInstance(Cursor& in) {
    Flags flags = ReadNodeFlags(in);
    TreeInstance instance;
    ReadCommon(in, flags, instance);
    flags.Expect(0x40000);
    instance.instanceKey = in.Word();
    if (flags.TakeHigh(0x200)) instance.bits = in.Word();
    // emplace_back returns the new element, so one read fills both the instance and the list that
    // Decode checks at the end.
    if (flags.TakeHigh(0x400)) instance.target = targets_.emplace_back(in.Word());
    flags.Finish();
    return instance;
  }

  TreeItem ReadItem(Cursor& in) {
    Flags flags = ReadNodeFlags(in);
    TreeItem item;
    ReadCommon(in, flags, item);
    // Only items are entered here, so a reference that targets an assembly or a part is refused.
    itemIds_.insert(item.id);
    item.kind = in.Read<uint8_t>();
    if (flags.Take(0x800)) item.faces = in.List([&] { return ReadFace(in); });
    if (flags.Take(0x1000)) item.edges = in.List([&] { return ReadEdge(in); });
    if (flags.Take(0x100000)) item.physicalProperties = in.Read<TreePhysicalProperties>();
    if (flags.TakeHigh(0x1)) item.faceAttributes = in.List([&] { return ReadIndexAttributes(in); });
    if (flags.TakeHigh(0x2)) item.edgeAttributes = in.List([&] { return ReadIndexAttributes(in); });
    flags.Finish();
    sawBrepData_ |= !item.faces.empty() || !item.edges.empty();
    return item;
  }

  TreePart ReadPart(uint32_t key) {
    Cursor in = Open(key);
    Flags flags = ReadNodeFlags(in);
    TreePart part;
    part.dataKey = key;
    ReadCommon(in, flags, part);
    if (flags.Take(0x400)) part.items = in.List([&] { return ReadItem(in); });
    flags.Finish();
    in.Finish();
    return part;
  }

  TreeView ReadView(Cursor& in) {
    Flags flags(in.Word());
    TreeView view;
    view.id = ReadId(in);
    if (flags.Take(0x1)) view.name = in.FilledText();
    if (flags.Take(0x2)) {
      // The first element takes only a flag and no bytes. As it is asked for only here, that flag
      // without a camera is left over and fails in Finish.
      view.camera = {flags.Take(0x8000),    in.Read<TreeVector>(), in.Read<TreeVector>(),
                     in.Read<TreeVector>(), in.Read<float>(),      in.Read<float>()};
    }
    if (flags.Take(0x4)) view.markupInstances = in.Words();
    if (flags.Take(0x8)) view.outline = ReadInstance(in);
    if (flags.Take(0x10)) view.shownNodes = in.Words();
    if (flags.Take(0x20)) view.hiddenNodes = in.Words();
    if (flags.Take(0x20000)) view.filters = in.Words();
    if (flags.Take(0x40)) {
      const auto entries = in.List([&] { return std::pair{in.Word(), in.Read<TreeMatrix>()}; });
      view.matrices = {entries.begin(), entries.end()};
      // Sorting alone lets equal neighbours pass. The map drops repeated keys, so the keys 3, 3
      // leave one matrix for two entries and fail.
      Require(std::ranges::is_sorted(entries) && view.matrices.size() == entries.size(),
              "a view's matrices are not in ascending order");
    }
    if (flags.Take(0x80)) view.planes = in.List([&] { return in.Read<std::array<float, 4>>(); });
    view.annotationView = flags.Take(0x100);
    // The first five flags are stored inverted, the sixth is not: with none of them set the values
    // are five times true, then false.
    view.flags = {!flags.Take(0x200),  !flags.Take(0x400),  !flags.Take(0x800),
                  !flags.Take(0x1000), !flags.Take(0x2000), flags.Take(0x4000)};
    view.defaultView = flags.Take(0x10000);
    flags.Finish();
    return view;
  }

  TreeGeometry ReadGeometry(Cursor& in) {
    Flags flags(in.Word());
    TreeGeometry geometry;
    geometry.id = ReadId(in);
    if (flags.Take(0x1)) geometry.name = in.FilledText();
    if (flags.Take(0x20)) geometry.prcId = in.FilledText();
    if (flags.Take(0x4)) {
      geometry.attributesKey = in.Word();
      geometry.attributes = ReadAttributeItem(*geometry.attributesKey);
    }
    const bool counted = flags.Take(0x10);
    geometry.instances = in.Repeat(counted ? in.Word() : 1, [&] { return ReadInstance(in); });
    // Without the flag there is exactly one instance and no count word. With it, a count of 1 is
    // refused, while 0 or 2 passes.
    Require(counted == (geometry.instances.size() != 1), "a single instance has a count");
    geometry.markupType = in.Word();
    geometry.markupSubtype = in.Word();
    if (flags.Take(0x2)) {
      geometry.links = in.List([&] { return TreeLink{in.Word(), in.Read<uint8_t>(), in.Word()}; });
    }
    geometry.shown = !flags.Take(0x8);
    flags.Finish();
    return geometry;
  }

  std::shared_ptr<const TreeAssembly> ReadShared(uint32_t key) {
    // The reference stays good while ReadAssembly adds further shared nodes, since a std::map does
    // not move its elements.
    auto& shared = sharedNodes_[key];
    // The first use decodes the node and later uses get the same object; decoding again would fail
    // in Open. A node that shares itself finds the pointer still empty and fails there too.
    if (!shared) shared = std::make_shared<TreeAssembly>(ReadAssembly(key));
    return shared;
  }

  TreeAssembly ReadAssembly(uint32_t key, bool isRoot = false) {
    Cursor in = Open(key);
    Flags flags = ReadNodeFlags(in);
    TreeAssembly node;
    node.dataKey = key;
    // For other nodes the flag is not even asked for, so a table outside the root is refused by
    // Finish as an unknown flag.
    if (isRoot && flags.TakeHigh(0x8)) ReadEntityTypes(in);
    ReadCommon(in, flags, node);
    if (flags.Take(0x400000)) node.type = in.Read<uint8_t>();
    // The bits 0x1 and 0x10 may be set on top of a type: 3, 18 and 19 all count as 2.
    const int type = node.type & ~0x11;
    Require(type == 2 || type == 8 || type == 32, "unknown node type");
    sawDrawing_ |= type != 2;
    // Children are decoded depth first while this cursor waits behind the key it has just read.
    if (flags.Take(0x10)) node.children = in.List([&] { return ReadAssembly(in.Word()); });
    if (flags.Take(0x20)) node.shared = ReadShared(in.Word());
    if (flags.Take(0x80)) node.references = in.List([&] { return ReadInstance(in); });
    for (const TreeInstance& reference : node.references) {
      // The set covers the whole tree, not just this node.
      Require(referencedInstances_.insert(reference.instanceKey).second,
              "an instance is referenced twice");
    }
    if (flags.Take(0x200)) {
      Require(in.Word() == 0, "a part lies in another model");
      // Parts are not cached, so a second node naming the same key fails in Open. Several uses of
      // a part go through a shared node.
      node.part = ReadPart(in.Word());
    }
    if (flags.Take(0x8000)) node.views = in.List([&] { return ReadView(in); });
    if (flags.Take(0x10000)) node.geometries = in.List([&] { return ReadGeometry(in); });
    if (flags.Take(0x4000)) node.unitScale = in.Read<double>();
    if (flags.Take(0x8000000)) node.layers = in.List([&] { return ReadLayer(in); });
    if (flags.Take(0x10000000)) node.filters = in.List([&] { return ReadFilter(in); });
    if (flags.TakeHigh(0x100)) {
      node.bimRelationships = in.List([&] { return ReadBimRelationship(in); });
    }
    flags.Finish();
    in.Finish();
    return node;
  }

  const KeyedDataItems& items_;
  std::unordered_set<uint32_t> openedKeys_;
  std::unordered_set<uint32_t> ids_;
  std::unordered_set<uint32_t> itemIds_;
  std::unordered_set<uint32_t> referencedInstances_;
  std::vector<uint32_t> targets_;
  std::vector<std::string> entityTypes_;
  std::map<uint32_t, std::shared_ptr<const TreeAssembly>> sharedNodes_;
  bool sawDrawing_ = false;
  bool sawBrepData_ = false;
};

// Parents come before their children, in file order. Shared nodes are not followed. The pointers
// lead into the tree, which must stay in place while they are used.
void AppendSubtree(const TreeAssembly& node, std::vector<const TreeAssembly*>& nodes) {
  nodes.push_back(&node);
  for (const TreeAssembly& child : node.children) AppendSubtree(child, nodes);
}

std::string DescribeNode(const TreeNode& node) {
  std::ostringstream text;
  text << "'" << node.name << "'" << (node.shown ? " shown" : "")
       << (node.removed ? " removed" : "") << " matrix";
  // The stream prints six significant digits, so matrices that differ only beyond them give the
  // same text.
  for (const double value : node.matrix) text << " " << value;
  for (const std::string& attribute : AttributeTexts(node.attributes))
    text << " [" << attribute << "]";
  if (node.cascadedValue) text << " value " << *node.cascadedValue;
  return text.str();
}

// Writes a line for the node, one for each reference at the same indent, and then the children two
// spaces deeper.
void DescribeSubtree(const TreeAssembly& node, const std::string& indent,
                     std::vector<std::string>& lines) {
  std::string line = indent + DescribeNode(node) + " type " + std::to_string(node.type);
  if (node.shared) line += " part " + std::to_string(node.shared->dataKey);
  for (const TreeLayer& layer : node.layers) line += " layer " + std::to_string(layer.index);
  lines.push_back(line + " views " + std::to_string(node.views.size()) + " geometries " +
                  std::to_string(node.geometries.size()));
  for (const TreeInstance& reference : node.references) {
    lines.push_back(indent + "-> " + DescribeNode(reference) + " target " +
                    (reference.target ? std::to_string(*reference.target) : "none"));
  }
  for (const TreeAssembly& child : node.children) DescribeSubtree(child, indent + "  ", lines);
}

}  // namespace

const TreeAttribute* FindAttribute(const TreeAttributes& attributes, std::string_view title) {
  // Of several attributes with the same title the first is found. The pointer leads into the
  // caller's list.
  const auto found = std::ranges::find(attributes, title, &TreeAttribute::title);
  return found == attributes.end() ? nullptr : &*found;
}

std::vector<std::string> AttributeTexts(const TreeAttributes& attributes) {
  std::vector<std::string> texts;
  for (const TreeAttribute& attribute : attributes) {
    // Gives "title=value", or "title|entry=value" where there is an entry title.
    const std::string entry = attribute.entryTitle.empty() ? "" : "|" + attribute.entryTitle;
    texts.push_back(attribute.title + entry + "=" + attribute.value);
  }
  return texts;
}

const TreePart& TreeAssembly::Part() const {
  // Looks for the part in the shared node only; a part held by this node itself does not count.
  if (!shared || !shared->part) throw std::out_of_range("Node '" + name + "' has no part");
  return *shared->part;
}

std::vector<const TreeAssembly*> TreeAssembly::Flatten() const {
  std::vector<const TreeAssembly*> nodes;
  AppendSubtree(*this, nodes);
  return nodes;
}

const TreeAssembly& TreeAssembly::Named(std::string_view wanted) const {
  // Of several nodes with the name, the first in Flatten's order wins, and that may be this node.
  // The result lies in the tree, not in the temporary list.
  for (const TreeAssembly* node : Flatten()) {
    if (node->name == wanted) return *node;
  }
  throw std::out_of_range("No node is named '" + std::string(wanted) + "'");
}

const TreeAssembly& TreeAssembly::WithId(uint32_t wanted) const {
  for (const TreeAssembly* node : Flatten()) {
    if (node->id == wanted) return *node;
  }
  throw std::out_of_range("No node has the id " + std::to_string(wanted));
}

std::vector<std::string> DescribeUse(const TreeAssembly& use) {
  std::vector<std::string> lines;
  DescribeSubtree(use, "", lines);
  return lines;
}

// Each call gets a Decoder of its own, with empty sets.
DecodedTree ReadTree(const KeyedDataItems& items) { return Decoder(items).Decode(); }

}  // namespace ZR::Testing
