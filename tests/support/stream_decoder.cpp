/*
 * Decodes raw records one at a time into a StreamPicture, and throws a StreamError where a record
 * breaks a rule. Each record gets a decoder of its own, which picks a reader by the record's first
 * word; the reader fills the picture's tables, and at the end no byte may be left. Only the
 * picture carries anything from one record to the next. Most references are checked as they are
 * read, so an entity has to come after those that it uses, or after a notice that they are
 * missing.
 */
#include "support/stream_decoder.h"

#include <algorithm>

#include "support/stream_geometry.h"

namespace ZR::Testing {
namespace {

using namespace Streamed;

// The low bits of the kind code in 'm' and '0' records.
enum class Kind : uint32_t {
  MaterialMap = 2,
  Material = 3,
  Matrix = 4,
  Mesh = 7,
  Image = 8,
  Model = 9,
  Include = 11,
  ClipRegion = 13,
  PolyPolygon = 14,
  LinePattern = 15,
};

// The last word of a '3' record.
enum class CountKind : uint32_t { SelectorChoice = 1, DerivedMeshes = 2, Announcement = 3 };

// Clears bits 25 to 30 and keeps the top one: 0x02000004 becomes 4, a matrix, while 0x80000004
// stays as it is and equals no Kind.
constexpr uint32_t kKindMask = 0x81FFFFFF;
constexpr uint32_t kPreviewBit = 0x80000000;
// A path holds four bits for each level, the lowest for the first level below the root. Levels
// that a path doesn't reach stay 0xF, so the root is all ones.
constexpr uint64_t kRootPath = ~uint64_t{0};
constexpr uint64_t kPathLevelMask = 0xF;
// By image data format; an encoded file counts as one row of single bytes.
constexpr std::array<uint64_t, 7> kBytesPerPixel = {4, 3, 1, 2, 1, 1, 1};

Kind KindOf(const EntityNotice& notice) { return Kind{notice.kindCode & kKindMask}; }

void Check(bool holds, const char* complaint) {
  if (!holds) throw StreamError(complaint);
}

// emplace leaves an entry that is already there alone and returns false, so a repeated key throws
// instead of replacing the first value.
template <typename Table, typename Value>
void AddOnce(Table& table, const typename Table::key_type& key, Value&& value) {
  Check(table.emplace(key, std::forward<Value>(value)).second, "sent twice");
}

template <typename Value>
void SetOnce(std::optional<Value>& slot, Value value) {
  Check(!slot, "sent twice");
  slot = std::move(value);
}

// Returns a reference into the table, through which the callers change the entry in place. Unlike
// Need, it takes no notice of a missing entity as an excuse.
template <typename Table>
auto& Find(Table& table, uint32_t key) {
  const auto found = table.find(key);
  Check(found != table.end(), "comes before the entity that it belongs to");
  return found->second;
}

class Decoder {
 public:
  Decoder(const RawRecord& record, StreamPicture& picture)
      : record_(record), picture_(picture), in_(record.bytes), model_(record.model) {}

  void Run() {
    Dispatch(in_.Word());
    Check(in_.Left() == 0, "bytes are left over");
  }

 private:
  void Dispatch(uint32_t code) {
    switch (code) {
      case '0': return ReadRemoval();
      case '2': return ReadSelector();
      case '3': return ReadCount();
      case '6': return ReadInstanceAttribute();
      case 'A': return ReadMaterialMap();
      case 'B': picture_.sceneBounds = in_.Read<SceneBounds>(); return;
      case 'E': return ReadImage();
      case 'G': return ReadGroup();
      case 'I': return ReadInstance();
      case 'M': return ReadMesh();
      case 'P': return ReadViewExtras();
      case 'Q':
      case 'R':
      case 'r': return ReadGeometry();
      case 'S': return ReadPlain<Colour>(Model().materials);
      case 'U':
      case 'u': return ReadText();
      case 'Y': return ReadPolyPolygon();
      case 'c': return ReadCamera();
      case 'd': return ReadKeyedData();
      case 'g': return ReadImageAlias();
      case 'i':
      case 'x': return ReadPlacement();
      case 'l': return ReadFullMaterial();
      case 'm': return ReadMissing();
      case 'o': return ReadTree();
      case 'p': return ReadPreviews();
      case 'v': return ReadOverride();
      case 'y': return ReadClipRegion();
      case kLinePatternCode: return ReadLinePattern();
      case kMatrixCode: return ReadPlain<Matrix>(Model().matrices);
      case kTexturedMaterialCode: return ReadTexturedMaterial();
      default: in_.Take(in_.Left());  // An answer to a request, which leaves the picture alone.
    }
  }

  // Creates the model's empty tables on first use, so no record has to open a model. Readers whose
  // record names its model, or belongs to the main one, must set `model_` before they call this.
  ModelContent& Model() {
    Check(model_ != kAbsent, "no N record says which model it belongs to");
    return picture_.models[model_];
  }

  // For records that name no model and concern the whole scene. Until a model has been announced,
  // the root model stands in.
  void SwitchToMainModel() { model_ = picture_.mainModel.value_or(kRootModel); }

  bool IsMissing(Kind kind, uint32_t id) const {
    return std::ranges::any_of(picture_.missing, [&](const EntityNotice& notice) {
      return notice.model == model_ && notice.id == id && KindOf(notice) == kind;
    });
  }

  // Accepts a key that is in the table or that was reported missing for the current model, so a
  // stream may use an entity that it has owned up to lacking.
  template <typename Table>
  void Need(const Table& table, Kind kind, uint32_t key) const {
    if (table.contains(key) || IsMissing(kind, key)) return;
    throw StreamError("uses entity " + std::to_string(key) + " of kind " +
                      std::to_string(static_cast<uint32_t>(kind)) + " before it was sent");
  }

  void NeedMatrix(uint32_t key) { Need(Model().matrices, Kind::Matrix, key); }
  void NeedMaterial(uint32_t key) { Need(Model().materials, Kind::Material, key); }
  void NeedImage(uint32_t key) { Need(Model().images, Kind::Image, key); }
  void NeedMesh(uint32_t key) { Need(Model().meshes, Kind::Mesh, key); }

  void NeedTexture(const TextureSlot& slot) {
    NeedMatrix(slot.matrix);
    NeedImage(slot.image);
  }

  // Here image 0 marks an unused slot, whose matrix is not looked at either.
  void NeedUsedTextures(std::span<const TextureSlot> slots) {
    for (const TextureSlot& slot : slots) {
      if (slot.image != 0) NeedTexture(slot);
    }
  }

  // The two lists mark an empty place differently: kAbsent among the materials, 0 among the maps.
  void NeedMaterials(const KeyPerKind& materials, const KeyPerKind& maps) {
    for (const uint32_t key : materials) {
      if (key != kAbsent) NeedMaterial(key);
    }
    for (const uint32_t key : maps) {
      if (key != 0) Need(Model().materialMaps, Kind::MaterialMap, key);
    }
  }

  // The keys are looked up in the current model, so `model_` must be right before this is called.
  Appearance ReadAppearance() {
    const auto appearance = in_.Read<Appearance>();
    NeedMaterials(appearance.materials, appearance.materialMaps);
    if (appearance.clipRegion != 0) {
      Need(Model().clipRegions, Kind::ClipRegion, appearance.clipRegion);
    }
    return appearance;
  }

  // Takes a byte count, that many bytes, and zeros up to the end of the record. It uses up the
  // record, so it can only be the last thing read.
  std::vector<uint8_t> ReadPaddedBytes() {
    std::vector<uint8_t> bytes = in_.ReadList<uint8_t>(in_.Word());
    in_.ExpectFill(in_.Left(), 0);
    return bytes;
  }

  template <typename Value, typename Table>
  void ReadPlain(Table& table) {
    const uint32_t key = in_.Word();
    AddOnce(table, key, in_.Read<Value>());
  }

  void ReadTexturedMaterial() {
    const uint32_t key = in_.Word();
    TexturedMaterial material;
    material.colours = in_.Read<std::array<Colour, 4>>();
    material.scalars = in_.Read<Float3>();
    // All the counts come before the lists that they size, so they are kept until the lists are
    // read.
    const uint32_t imageCount = in_.Word();
    const auto slotCounts = in_.Read<std::array<uint32_t, 4>>();
    material.linePattern = in_.Word();
    material.environmentImages = in_.ReadList<uint32_t>(imageCount);
    for (size_t i = 0; i < slotCounts.size(); ++i) {
      material.textures[i] = in_.ReadList<TextureSlot>(slotCounts[i]);
    }

    for (const uint32_t image : material.environmentImages) NeedImage(image);
    for (const TextureSlot& slot : material.textures.front()) NeedTexture(slot);
    if (material.linePattern != kAbsent) {
      Need(Model().linePatterns, Kind::LinePattern, material.linePattern);
    }
    AddOnce(Model().materials, key, std::move(material));
  }

  void ReadFullMaterial() {
    const uint32_t key = in_.Word();
    const auto material = in_.Read<FullMaterial>();
    NeedUsedTextures(material.textures);
    NeedUsedTextures(material.clearcoatTextures);
    NeedUsedTextures(material.specularTextures);
    NeedUsedTextures(material.specularGlossinessTextures);
    AddOnce(Model().materials, key, material);
  }

  void ReadMaterialMap() {
    const auto [key, holdsRuns, words] = in_.Read<std::array<uint32_t, 3>>();
    MaterialMap map;
    if (holdsRuns != 0) {
      // A run takes three words, so 12 words make 4 runs. Of 13 words one would stay unread, and
      // Run would refuse the record.
      map.runs = in_.ReadList<MaterialRun>(words / 3);
    } else {
      map.keys = in_.ReadList<uint32_t>(words);
    }
    for (const MaterialRun& run : map.runs) NeedMaterial(run.material);
    for (const uint32_t material : map.keys) NeedMaterial(material);
    AddOnce(Model().materialMaps, key, std::move(map));
  }

  void ReadLinePattern() {
    const uint32_t key = in_.Word();
    const auto length = in_.Read<double>();
    const uint32_t count = in_.Word();
    in_.ExpectFill(4, 0);
    AddOnce(Model().linePatterns, key, LinePattern{length, in_.ReadList<uint8_t>(count)});
    in_.ExpectFill(in_.Left(), 0);
  }

  void ReadImage() {
    const auto [key, dataFormat, pixelFormat, width, height] = in_.Read<std::array<uint32_t, 5>>();
    // The top bit of the pixel format only tells a preview from the full image, so it is not
    // stored with the format.
    ImageData data{dataFormat, pixelFormat & ~kPreviewBit, width, height, ReadPaddedBytes()};
    // Must come before the next check, which uses the format as an index.
    Check(dataFormat < kBytesPerPixel.size(), "unknown image data format");
    // Format 1 at 4 by 2 pixels needs 3 * 4 * 2 = 24 bytes. The first factor has 64 bits, so the
    // whole product is worked out in 64: 65536 by 65536 would come to 0 in 32.
    Check(data.bytes.size() == kBytesPerPixel[dataFormat] * width * height,
          "the byte count does not fit the image's size");
    // A preview and the full data share one entry, come in either order and may each come once, so
    // this takes an entry that exists where AddOnce would refuse it.
    Image& image = Model().images[key];
    Check(image.aliasOf == 0, "data for an image that is an alias");
    SetOnce((pixelFormat & kPreviewBit) != 0 ? image.preview : image.full, std::move(data));
  }

  void ReadImageAlias() {
    const uint32_t key = in_.Word();
    Image image;
    image.aliasOf = in_.Word();
    // Checked before the alias is added, so an image can't pass as an alias of itself.
    NeedImage(image.aliasOf);
    AddOnce(Model().images, key, image);
  }

  void ReadPolyPolygon() {
    const auto [key, loopCount, pointCount] = in_.Read<std::array<uint32_t, 3>>();
    PolyPolygon loops;
    // The list of counts is read whole before the loop begins, which leaves the cursor at the
    // points of the first loop.
    for (const uint32_t count : in_.ReadList<uint32_t>(loopCount)) {
      loops.push_back(in_.ReadList<Float3>(count));
    }
    AddOnce(Model().polyPolygons, key, std::move(loops));
  }

  void ReadClipRegion() {
    const auto [key, length, itemCount] = in_.Read<std::array<uint32_t, 3>>();
    std::vector<ClipItem> items;
    for (uint32_t i = 0; i < itemCount; ++i) {
      const auto [count, matrix, flags] = in_.Read<std::array<uint32_t, 3>>();
      items.push_back({in_.ReadList<uint32_t>(count), matrix, flags});
      for (const uint32_t polygon : items.back().polyPolygons) {
        Need(Model().polyPolygons, Kind::PolyPolygon, polygon);
      }
      NeedMatrix(matrix);
    }
    AddOnce(Model().clipRegions, key, std::move(items));
  }

  void ReadMesh() {
    model_ = in_.Word();
    const uint32_t key = in_.Word();
    Mesh mesh;
    mesh.base = in_.Word();
    mesh.matrix = in_.Word();
    mesh.materials = in_.Read<KeyPerKind>();
    mesh.materialMaps = in_.Read<KeyPerKind>();
    mesh.box = in_.Read<Bounds>();
    NeedMaterials(mesh.materials, mesh.materialMaps);
    // A base of 0 means that the mesh has geometry of its own, and its matrix is not checked. A
    // derived mesh needs its base first, which also keeps it from naming itself.
    if (mesh.base != 0) {
      NeedMesh(mesh.base);
      NeedMatrix(mesh.matrix);
    }
    AddOnce(Model().meshes, key, std::move(mesh));
  }

  void ReadGeometry() {
    Mesh& mesh = Find(Model().meshes, in_.Word());
    // The geometry functions read the record itself, not this cursor. Without the skip, Run would
    // find bytes left over.
    in_.Take(in_.Left());
    Check(mesh.base == 0, "geometry for a derived mesh");
    // Q and R set the geometry, which may happen again only after a removal has emptied it; r adds
    // vertices to what is there.
    if (record_.code != 'r') return SetOnce(mesh.geometry, DecodeGeometry(record_));
    Check(mesh.geometry.has_value(), "comes before its R record");
    AddVertexChunk(record_, *mesh.geometry);
  }

  void Choose(Selector& selector, uint32_t chosen) {
    // Must come before the index is used in the next line.
    Check(chosen < selector.meshes.size(), "chooses an entry that the selector lacks");
    NeedMesh(selector.meshes[chosen]);
    selector.chosen = chosen;
  }

  void ReadSelector() {
    const auto [key, count, chosen] = in_.Read<std::array<uint32_t, 3>>();
    Selector selector{in_.ReadList<uint32_t>(count)};
    Choose(selector, chosen);
    AddOnce(Model().selectors, key, std::move(selector));
  }

  void ReadCount() {
    // What the subject and the value mean depends on the last word, so all are read before the
    // switch.
    const auto [model, subject, value] = in_.Read<std::array<uint32_t, 3>>();
    model_ = model;
    switch (in_.Read<CountKind>()) {
      case CountKind::SelectorChoice: return Choose(Find(Model().selectors, subject), value);
      case CountKind::DerivedMeshes:
        if (subject != kAbsent) Find(Model().meshes, subject).derivedCount = value;
        return;
      case CountKind::Announcement:
        // Only the first announcement sets the main model; later ones change nothing.
        if (!picture_.mainModel) picture_.mainModel = subject;
        return;
    }
    throw StreamError("unknown kind of count");
  }

  void ReadInstance() {
    Instance instance;
    instance.includeKey = in_.Word();
    const uint32_t key = in_.Word();
    in_.ExpectFill(4, 0);
    instance.nodePath = in_.Read<uint64_t>();
    instance.mesh = in_.Word();
    instance.matrix = in_.Word();
    // Fills only the Appearance part of the instance and leaves the fields read above as they are.
    static_cast<Appearance&>(instance) = ReadAppearance();
    in_.ExpectFill(4, 0);

    const auto placement = FindPlacement(instance.includeKey);
    Check(placement != picture_.placements.end() && placement->model == model_,
          "names no placement of its model");
    const auto node = Model().tree.find(instance.nodePath);
    Check(node != Model().tree.end() && node->second.instanceCount > 0,
          "names no tree node that has instances");
    // The key may name a selector in place of a mesh; a selector had its chosen mesh checked when
    // it was read.
    if (!Model().selectors.contains(instance.mesh)) NeedMesh(instance.mesh);
    NeedMatrix(instance.matrix);
    AddOnce(Model().instances, key, instance);
    Model().instanceOrder.push_back(key);
  }

  void ReadInstanceAttribute() {
    const uint32_t key = in_.Word();
    // Braces make the fields be read from left to right, in the order of the record. As arguments
    // in parentheses they could be read in any order.
    AddOnce(Model().instanceAttributes, key,
            InstanceAttribute{in_.Read<uint64_t>(), in_.Word(), in_.Read<float>(), in_.Word()});
  }

  void ReadOverride() {
    SwitchToMainModel();
    const auto [includeKey, instance] = in_.Read<std::array<uint32_t, 2>>();
    // The include is part of the key, so one instance can have a different override in each
    // placement of its model.
    AddOnce(picture_.overrides, {includeKey, instance}, ReadAppearance());
  }

  void ReadCamera() {
    SwitchToMainModel();
    View& view = Model().views[in_.Word()];
    // The camera and the extras of a view come in separate records, and whichever is first creates
    // the view.
    SetOnce(view.camera, in_.Read<Camera>());
  }

  void ReadViewExtras() {
    SwitchToMainModel();
    View& view = Model().views[in_.Word()];
    SetOnce(view.extras, ViewExtras{in_.Read<Float3>(), in_.ReadList<uint32_t>(in_.Word())});
    for (const uint32_t image : view.extras->images) NeedImage(image);
  }

  void ReadKeyedData() {
    model_ = in_.Word();
    const uint32_t key = in_.Word();
    AddOnce(Model().keyedData, key, ReadPaddedBytes());
    Model().keyedDataOrder.push_back(key);
  }

  void ReadGroup() {
    const uint32_t key = in_.Word();
    AddOnce(Model().groups, key, in_.ReadList<uint32_t>(in_.Word()));
  }

  // Gives the end of the list where there is none, which each caller has to check for.
  std::vector<Placement>::iterator FindPlacement(uint32_t includeKey) {
    return std::ranges::find(picture_.placements, includeKey, &Placement::includeKey);
  }

  void ReadPlacement() {
    const bool compact = record_.code == 'i';
    Placement placement;
    if (!compact) placement.attachKey = in_.Word();
    placement.includeKey = in_.Word();
    placement.model = in_.Word();
    // `placement.model` is the model that is placed, but the matrix that places it belongs to the
    // main model.
    SwitchToMainModel();
    placement.matrix = Find(Model().matrices, in_.Word());
    if (!compact) placement.hidden = in_.Word() != 0;
    Check(FindPlacement(placement.includeKey) == picture_.placements.end(), "sent twice");
    picture_.placements.push_back(placement);
  }

  // Reads a node and its descendants, and returns their weight.
  uint32_t ReadTreeNode(uint64_t path, uint32_t depth) {
    Check(in_.Word() == 'O', "expected a tree node");
    const TreeNode node{in_.Word(), in_.Word(), in_.Word(), in_.Read<uint64_t>(),
                        in_.Read<Bounds>()};
    Check(node.path == path, "a node's path does not fit its place");
    AddOnce(Model().tree, path, node);
    uint32_t weight = node.weight;
    for (uint64_t child = 0; child < node.childCount; ++child) {
      // At depth 16 the shift would be 64, the full width of the path, which C++ leaves undefined.
      Check(depth < 16, "the tree is deeper than a path can say");
      const uint32_t shift = 4 * depth;
      // Puts the child's number into the four bits of its level: child 2 of the root ends in F2,
      // and child 1 of that in 12. Child 15 would get its parent's own path, which AddOnce
      // refuses, so a node has at most 15 children.
      weight += ReadTreeNode((path & ~(kPathLevelMask << shift)) | child << shift, depth + 1);
    }
    return weight;
  }

  void ReadTree() {
    const auto [length, nodeCount, weight] = in_.Read<std::array<uint32_t, 3>>();
    Check(ReadTreeNode(kRootPath, 0) == weight, "the total weight is wrong");
    // Paths are unique, so the size of the table is the number of nodes read.
    Check(Model().tree.size() == nodeCount, "the node count is wrong");
  }

  void ReadPreviews() {
    const auto [count, set] = in_.Read<std::array<uint32_t, 2>>();
    picture_.previews[set] = in_.ReadList<Bounds>(count);
  }

  void ReadText() {
    if (record_.code == 'u') in_.Word();
    const std::vector<uint8_t> text = ReadPaddedBytes();
    // The count includes the closing zero, which is checked here and not stored: three bytes "a",
    // "b" and 0 become "ab".
    Check(!text.empty() && text.back() == 0, "the text is not terminated");
    picture_.texts.emplace_back(text.begin(), text.end() - 1);
  }

  void ReadMissing() {
    const auto notice = in_.Read<EntityNotice>();
    // Set before the check, as IsMissing looks only at notices of the current model.
    model_ = notice.model;
    Check(!IsMissing(KindOf(notice), notice.id), "reported twice");
    picture_.missing.push_back(notice);
  }

  void ReadRemoval() {
    const auto notice = in_.Read<EntityNotice>();
    picture_.removed.push_back(notice);
    model_ = notice.model;
    if (KindOf(notice) == Kind::Mesh) {
      Mesh& mesh = Find(Model().meshes, notice.id);
      // The mesh keeps its entry, so instances and derived meshes can still refer to it, and the
      // empty slot lets its geometry be sent again.
      mesh.geometry.reset();
      ++mesh.ejections;
    } else if (KindOf(notice) == Kind::Include) {
      const auto placement = FindPlacement(notice.id);
      Check(placement != picture_.placements.end(), "removes a placement that was not sent");
      picture_.placements.erase(placement);
    } else {
      Check(KindOf(notice) == Kind::Model, "removes a kind of entity that is never removed");
      picture_.models.erase(model_);
      // Old notices go with the model. Otherwise they would excuse gaps in a model sent again
      // under the same key, and the same notice would count as reported twice.
      std::erase_if(picture_.missing, [&](const EntityNotice& m) { return m.model == model_; });
    }
  }

  const RawRecord& record_;
  StreamPicture& picture_;
  FieldCursor in_;
  // The model whose tables the record uses.
  uint32_t model_;
};

}  // namespace

// A record that throws may already have changed the picture: a removal, for one, is noted before
// its target is looked up.
void DecodeRecord(const RawRecord& record, StreamPicture& picture) {
  Decoder(record, picture).Run();
}

}  // namespace ZR::Testing
