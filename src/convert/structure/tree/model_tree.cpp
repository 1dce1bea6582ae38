/*
 * Builds the structure tree in memory as a flat list of nodes that refer to each other by id.
 * Creating methods append a node and enter its id in the parent that was given, or return kNoNode
 * if that parent isn't of the right kind. Setters go through Update, which finds the node, applies
 * a change and reports whether there was one. Occurrences of the same part or part file meet in
 * one shared node, found through a map. Nodes are not removed here, so an id stays good once it
 * has been handed out.
 */
#include "convert/structure/tree/model_tree.h"

namespace ZR {
namespace {

// The element at that index, of a list that grows to have it.
template <typename T>
T& GrowTo(std::vector<T>& list, size_t index) {
  // Index 5 in a list of 2 makes it 6 long, with default elements at 2 to 4. The reference that is
  // returned holds only until the list grows again.
  if (index >= list.size()) list.resize(index + 1);
  return list[index];
}

// Works on a copy, so the caller's attribute keeps its units.
NodeAttribute WithoutUnits(NodeAttribute attribute) {
  attribute.units = {};
  return attribute;
}

}  // namespace

// The change runs before this returns, so it may capture the caller's locals by reference. It does
// not run at all when the id has no node of the kind asked for.
template <typename Node, typename Change>
bool ModelTree::Update(NodeId id, Change change) {
  Node* node = Edit<Node>(id);
  if (node) change(*node);
  return node != nullptr;
}

// The id is the node's index in nodes_, so it has to be taken before the node is appended. Each
// node has its own allocation: a pointer such as `owner` in AddItem stays good while nodes_ grows.
template <typename Node>
std::pair<NodeId, Node&> ModelTree::Create() {
  const auto id = static_cast<NodeId>(nodes_.size());
  return {id, static_cast<Node&>(*nodes_.emplace_back(std::make_unique<Node>()))};
}

// A further call makes another root; the former node stays in the list, but root_ no longer names
// it.
NodeId ModelTree::CreateRoot() { return root_ = Create<AssemblyNode>().first; }

// Has no parent: occurrences reach it through their sharedNode.
NodeId ModelTree::CreateSharedPartNode() { return Create<AssemblyNode>().first; }

NodeId ModelTree::CreatePartNode() { return Create<PartNode>().first; }

NodeId ModelTree::AddItem(NodeId part, ItemKind kind) {
  auto* owner = Edit<PartNode>(part);
  // The owner is checked before anything is created, so a wrong id leaves no stray node behind.
  // The other methods that add below a parent keep to the same order.
  if (!owner) return kNoNode;
  const auto [id, item] = Create<ItemNode>();
  item.kind = kind;
  return owner->items.emplace_back(id);
}

NodeId ModelTree::AddChild(NodeId parent, AssemblyType type, ConfigurationBits bits) {
  auto* owner = Edit<AssemblyNode>(parent);
  if (!owner) return kNoNode;
  const auto [id, child] = Create<AssemblyNode>();
  child.type = type;
  child.configurationBits = bits;
  return owner->children.emplace_back(id);
}

NodeId ModelTree::AddAssembly(NodeId parent, ConfigurationBits bits) {
  return AddChild(parent, AssemblyType::Assembly, bits);
}

NodeId ModelTree::AddSheet(NodeId parent) {
  return AddChild(parent, AssemblyType::DrawingSheet, {});
}

NodeId ModelTree::AddDrawingView(NodeId parent) {
  return AddChild(parent, AssemblyType::DrawingView, {});
}

NodeId ModelTree::AddItemReference(NodeId parent) {
  auto* owner = Edit<AssemblyNode>(parent);
  // The new reference has neither key nor target until SetReferenceKey and SetReferenceTarget
  // supply them.
  return owner ? owner->references.emplace_back(Create<InstanceNode>().first) : kNoNode;
}

// Puts the instance in no list, so the caller has to keep the id.
NodeId ModelTree::CreateInstance(const InstanceEntry& entry, bool shown) {
  const auto [id, instance] = Create<InstanceNode>();
  instance.key = entry.key;
  instance.shown = shown;
  instance.firstFlag = entry.firstFlag;
  instance.secondFlag = entry.secondFlag;
  SetMatrix(id, entry.matrix);
  return id;
}

NodeId ModelTree::AddInstances(NodeId parent, std::string_view name,
                               std::span<const InstanceEntry> entries, bool shown,
                               MarkupDescription markup) {
  auto* owner = Edit<AssemblyNode>(parent);
  if (!owner) return kNoNode;
  std::vector<NodeId> instances;
  // Instances come before their geometry in the numbering: with 10 nodes in the tree, two entries
  // become 10 and 11, and the geometry 12. Without entries the geometry is still made, with no
  // instances.
  for (const InstanceEntry& entry : entries) instances.push_back(CreateInstance(entry, shown));

  const auto [id, geometry] = Create<GeometryNode>();
  geometry.name = name;
  geometry.shown = shown;
  geometry.instances = std::move(instances);
  geometry.markup = std::move(markup);
  return owner->contents.Edit().geometries.emplace_back(id);
}

NodeId ModelTree::AddView(NodeId parent, std::string_view name, ViewContents contents,
                          std::optional<ViewOutline> outline) {
  auto* owner = Edit<AssemblyNode>(parent);
  if (!owner) return kNoNode;
  // Only the key and visibility come from the outline; the other fields keep the defaults of
  // InstanceEntry.
  const NodeId outlineId = outline ? CreateInstance({outline->key}, outline->shown) : kNoNode;

  const auto [id, view] = Create<ViewNode>();
  view.name = name;
  view.contents = std::move(contents);
  view.outline = outlineId;
  return owner->contents.Edit().views.emplace_back(id);
}

// Replaces an earlier link, so an occurrence has one shared node at a time, whether it came from
// SetPart or SetPartFileName.
bool ModelTree::LinkSharedNode(NodeId occurrence, NodeId sharedNode) {
  return Update<AssemblyNode>(occurrence, [&](auto& node) { node.sharedNode = sharedNode; });
}

// The first occurrence of a part creates the shared node, and later ones find it. If occurrences 3
// and 7 both get part 5, and the first call creates node 12, both end with sharedNode 12 and only
// node 12 refers to part 5.
bool ModelTree::SetPart(NodeId occurrence, NodeId part) {
  auto entry = sharedNodeOfPart_.find(part);
  if (entry == sharedNodeOfPart_.end()) {
    entry = sharedNodeOfPart_.emplace(part, CreateSharedPartNode()).first;
    Update<AssemblyNode>(entry->second, [&](auto& shared) { shared.partNode = part; });
  }
  return LinkSharedNode(occurrence, entry->second);
}

// Works as SetPart does, but with the file name as the key and no part node in this tree.
bool ModelTree::SetPartFileName(NodeId occurrence, std::string_view fileName) {
  auto entry = sharedNodeOfFile_.find(fileName);
  if (entry == sharedNodeOfFile_.end()) {
    entry = sharedNodeOfFile_.emplace(fileName, CreateSharedPartNode()).first;
    Update<AssemblyNode>(entry->second,
                         [&](auto& shared) { shared.contents.Edit().partFileName = fileName; });
  }
  return LinkSharedNode(occurrence, entry->second);
}

bool ModelTree::SetReferenceKey(NodeId reference, Store::InstanceKey key) {
  return Update<InstanceNode>(reference, [&](auto& instance) { instance.key = key; });
}

bool ModelTree::SetReferenceTarget(NodeId reference, NodeId item) {
  return Update<InstanceNode>(reference, [&](auto& instance) { instance.target = item; });
}

bool ModelTree::SetName(NodeId node, std::string_view name) {
  return Update(node, [&](auto& found) { found.name = name; });
}

bool ModelTree::SetSecondName(NodeId node, std::string_view name) {
  const auto rename = [&](auto& found) { found.details.Edit().secondName = name; };
  if (!Update(node, rename)) return false;
  // A part's second name goes to its shared node as well. That node exists only after SetPart, so
  // a name given earlier reaches the part alone.
  const auto shared = sharedNodeOfPart_.find(node);
  if (shared != sharedNodeOfPart_.end()) Update(shared->second, rename);
  return true;
}

bool ModelTree::SetMatrix(NodeId node, const Store::Matrix3x4& matrix) {
  return Update(node, [&](auto& found) {
    // Null stands for the identity, so setting the identity also clears a matrix that was set
    // before.
    found.matrix =
        matrix == Store::kIdentity3x4 ? nullptr : std::make_unique<Store::Matrix3x4>(matrix);
  });
}

bool ModelTree::SetShown(NodeId node, bool shown) {
  return Update(node, [&](auto& found) { found.shown = shown; });
}

bool ModelTree::SetFlag2(NodeId node, bool removed) {
  return Update(node, [&](auto& found) { found.removed = removed; });
}

bool ModelTree::SetPrcId(NodeId node, std::string_view prcId) {
  return Update(node, [&](auto& found) { found.details.Edit().prcId = prcId; });
}

bool ModelTree::SetGlobalId(NodeId node, std::string_view globalId) {
  return Update(node, [&](auto& found) { found.details.Edit().globalId = globalId; });
}

bool ModelTree::SetEntityType(NodeId node, std::string_view type) {
  auto entry = entityTypes_.find(type);
  if (entry == entityTypes_.end()) {
    // Types are numbered from 0 in the order they first appear, and a repeated type reuses its
    // number. The number is given even if the node turns out not to exist.
    entry = entityTypes_.emplace(type, static_cast<uint32_t>(entityTypes_.size())).first;
  }
  return Update(node, [&](auto& found) { found.details.Edit().entityTypeIndex = entry->second; });
}

bool ModelTree::SetCascadedValue(NodeId node, uint32_t value) {
  const auto set = [&](auto& found) { found.cascadedValue = value; };
  // A geometry passes the value on to its instances. For other nodes, an assembly with children
  // among them, it stays on the node itself.
  if (const auto* geometry = Find<GeometryNode>(node)) {
    for (const NodeId instance : geometry->instances) Update(instance, set);
  }
  return Update(node, set);
}

bool ModelTree::SetLayerStyle(NodeId node, uint32_t styleIndex, uint16_t behaviour) {
  return Update(node, [&](auto& found) {
    found.styleIndex = styleIndex;
    found.behaviour = behaviour;
  });
}

bool ModelTree::SetBoundingBox(NodeId node, const AxisRanges& box) {
  return Update(node, [&](auto& found) { found.details.Edit().box = box; });
}

bool ModelTree::SetPhysicalProperties(NodeId node, const PhysicalProperties& properties) {
  return Update(node, [&](auto& found) { found.details.Edit().physicalProperties = properties; });
}

bool ModelTree::AddAttribute(NodeId node, const NodeAttribute& attribute) {
  return Update(node, [&](auto& found) { found.attributes.Add(attribute); });
}

// Leaves the units at their default.
bool ModelTree::AddAttributeNoUnits(NodeId node, std::string_view title, ValueKind kind,
                                    std::string_view value) {
  return AddAttribute(node, {.title = title, .kind = kind, .value = value});
}

bool ModelTree::SetUnitScale(NodeId assembly, double scale) {
  return Update<AssemblyNode>(assembly,
                              [&](auto& node) { node.contents.Edit().unitScale = scale; });
}

bool ModelTree::AddLayer(NodeId assembly, uint32_t index, std::string_view name) {
  return Update<AssemblyNode>(assembly, [&](AssemblyNode& node) {
    // Appends without looking for the index, so adding the same one twice lists it twice.
    node.contents.Edit().layers.push_back({index, std::string(name)});
  });
}

bool ModelTree::AddFilter(NodeId assembly, OccurrenceFilter filter) {
  // The filter is moved into the node, which works because the change runs at most once.
  return Update<AssemblyNode>(
      assembly, [&](auto& node) { node.contents.Edit().filters.push_back(std::move(filter)); });
}

bool ModelTree::AddBimRelationship(NodeId assembly, BimRelationship relationship) {
  return Update<AssemblyNode>(assembly, [&](auto& node) {
    node.contents.Edit().bimRelationships.push_back(std::move(relationship));
  });
}

bool ModelTree::SetViewFlags(NodeId view, const ViewFlagValues& flags) {
  return Update<ViewNode>(view, [&](auto& node) { node.flags = flags; });
}

bool ModelTree::SetViewDefaultFlag(NodeId view, bool isDefault) {
  return Update<ViewNode>(view, [&](auto& node) { node.isDefault = isDefault; });
}

bool ModelTree::AddFaceAttribute(NodeId item, uint32_t face, const NodeAttribute& attribute) {
  // A face can collect several attributes, and faces that were skipped get an empty set. Units are
  // dropped here and for edges, unlike in AddAttribute.
  return Update<ItemNode>(
      item, [&](auto& node) { GrowTo(node.faceAttributes, face).Add(WithoutUnits(attribute)); });
}

bool ModelTree::AddEdgeAttribute(NodeId item, uint32_t edge, const NodeAttribute& attribute) {
  return Update<ItemNode>(
      item, [&](auto& node) { GrowTo(node.edgeAttributes, edge).Add(WithoutUnits(attribute)); });
}

// A second descriptor for a face replaces the first. Skipped faces hold a SurfaceKindDescriptor
// with code Other until they get their own.
bool ModelTree::AddFaceDescriptor(NodeId item, uint32_t face, const FaceDescriptor& descriptor) {
  return Update<ItemNode>(item,
                          [&](auto& node) { GrowTo(node.faceDescriptors, face) = descriptor; });
}

// Skipped edges hold a CurveDescriptor of length 0.
bool ModelTree::AddEdgeDescriptor(NodeId item, uint32_t edge, const EdgeDescriptor& descriptor) {
  return Update<ItemNode>(item,
                          [&](auto& node) { GrowTo(node.edgeDescriptors, edge) = descriptor; });
}

}  // namespace ZR
