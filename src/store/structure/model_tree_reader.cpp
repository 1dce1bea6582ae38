/*
 * Decodes the binary records of a model tree: one header, and nodes with their views, item groups,
 * layers and filters. Records open with a word of flags that tells which optional fields follow,
 * and the fields have no tags of their own, so the order of the reads is the format itself. A read
 * that is moved, skipped or of the wrong size shifts everything after it. Broken rules and missing
 * bytes are thrown from any depth and end in TryRead, which turns them into false.
 */
#include "store/structure/model_tree_reader.h"

#include <stdexcept>
#include <type_traits>

#include "zr/base/vec3.h"

namespace ZR::Store {
namespace {

using namespace TreeFormat;
using Cursor = ModelTreeReader::Cursor;

// Each constant is the lowest header version that has the field. A version 2 header has the B-rep
// byte but no SDK version, model name or file info.
constexpr uint32_t kFirstVersionWithBrepByte = 1;
constexpr uint32_t kFirstVersionWithModelName = 3;
constexpr uint32_t kFirstVersionWithSdkVersion = 4;

constexpr std::string_view kAnnotationSuffix = " # Annotation View";

struct BrokenRule : std::exception {};

// The exception unwinds the nested readers, so they need no error results of their own. It does
// not leave this file, as TryRead catches it.
void Require(bool holds) {
  if (!holds) throw BrokenRule();
}

uint32_t ReadWord(ByteReader& in) { return in.Read<uint32_t>(); }

bool ReadBool(ByteReader& in) { return in.Read<uint8_t>() != 0; }

uint64_t ReadFlags(ByteReader& in) {
  const uint64_t low = ReadWord(in);
  // The second word supplies bits 32 to 63, so a second word of 3 sets bits 32 and 33. It is
  // widened before the shift, which would otherwise be undefined for 32 bits.
  return low & NodeFlag::kSecondWord ? low | uint64_t{ReadWord(in)} << 32 : low;
}

// The records don't say which width they use, so the cursor has to know it beforehand. With the
// wrong setting all later fields are misread.
Matrix4 ReadMatrix(Cursor& in) {
  if (in.doubleMatrices) return Matrix4::From3x4(in.Read<Matrix3x4>());
  return Matrix4::FromFloat3x4(in.Read<std::array<float, 12>>());
}

template <Storable T>
void ReadCounted(ByteReader& in, std::vector<T>& values) {
  in.ReadArray(ReadWord(in), values);
}

// The list grows as its elements are read, so a false count runs out of bytes, not of memory.
template <typename ReadOne>
auto ReadList(Cursor& in, ReadOne readOne) {
  std::vector<std::invoke_result_t<ReadOne, Cursor&>> list;
  // The count is read once, before the first element, and a count of 0 gives an empty list.
  for (uint32_t count = ReadWord(in); count > 0; --count) list.push_back(readOne(in));
  return list;
}

std::pair<uint64_t, Bytes> ReadUserData(ByteReader& in) {
  // Braces evaluate their elements from left to right, which keeps the reads in file order.
  // Arguments in parentheses would have no such guarantee. Other readers here rely on the same
  // rule.
  return {in.Read<uint64_t>(), in.ReadArray<uint8_t>(ReadWord(in))};
}

std::pair<std::string, uint32_t> ReadEntityType(ByteReader& in) {
  return {std::string(in.ReadTerminated()), ReadWord(in)};
}

std::pair<uint32_t, Matrix4> ReadNodeMatrix(Cursor& in) { return {ReadWord(in), ReadMatrix(in)}; }

// Nodes and child records share this block of fields. A field whose flag is not set consumes no
// bytes and keeps the record's default.
void ReadCommon(Cursor& in, uint64_t flags, ModelTreeCommonRecord& record) {
  if (flags & NodeFlag::kId) record.id = ReadWord(in);
  if (flags & NodeFlag::kName) record.name = in.ReadTerminated();
  if (flags & NodeFlag::kVisibility) {
    const auto visibility = in.Read<uint8_t>();
    record.shown = visibility & VisibilityBit::kShown;
    record.removed = visibility & VisibilityBit::kRemoved;
  }
  if (flags & NodeFlag::kMatrix) record.matrix = ReadMatrix(in);
  if (flags & NodeFlag::kAttributes) record.attributesKey = ReadWord(in);
  if (flags & NodeFlag::kPrcId) record.prcId = in.ReadTerminated();
  if (flags & NodeFlag::kCascadedValue) record.cascadedValue = ReadWord(in);
  if (flags & NodeFlag::kEntityTypeIndex) record.entityTypeIndex = ReadWord(in);
  if (flags & NodeFlag::kGlobalId) record.globalId = in.ReadTerminated();
  if (flags & NodeFlag::kUserData) record.userData = ReadList(in, ReadUserData);
}

ModelTreeChildRecord ReadChildRecord(Cursor& in) {
  const uint64_t flags = ReadFlags(in);
  ModelTreeChildRecord child;
  ReadCommon(in, flags, child);
  if (flags & NodeFlag::kReferenceModel) child.model = ReadWord(in);
  // The instance key has a flag like the optional fields, but a child without one is refused, and
  // with it the whole node.
  Require(flags & NodeFlag::kReferenceKey);
  child.instance = in.Read<InstanceKey>();
  // When the record ends before these last two fields, they keep their defaults even though their
  // flags are set, where a plain read would fail the node.
  if ((flags & NodeFlag::kInstanceBits) && in.Has<uint32_t>()) child.bits = ReadWord(in);
  if ((flags & NodeFlag::kTarget) && in.Has<uint32_t>()) child.target = ReadWord(in);
  return child;
}

ViewCamera ReadCamera(ByteReader& in, bool perspective) {
  const auto readVector = [&in] {
    const auto vector = in.Read<Vec3f>();
    return std::array<double, 3>{vector.x, vector.y, vector.z};
  };
  // The initialisers run in the order written: three float vectors, widened to double, then width
  // and height.
  return {.projection = perspective ? Projection::Perspective : Projection::Orthographic,
          .position = readVector(),
          .target = readVector(),
          .up = readVector(),
          .width = in.Read<float>(),
          .height = in.Read<float>()};
}

void DecodeViewState(uint32_t flags, ModelTreeViewRecord& view) {
  // Writers that had no flag for an annotation view marked its name.
  if (flags & ViewFlag::kAnnotationView) view.name += kAnnotationSuffix;
  // Both ways of marking end in the same test on the name. With the flag, "Front" becomes "Front #
  // Annotation View" and is then found. The search leaves out the suffix's leading space, so a
  // name that consists of the mark alone counts too.
  view.annotationView = view.name.find(kAnnotationSuffix.substr(1)) != std::string::npos;
  view.defaultView = flags & ViewFlag::kDefaultView;
  view.perspective = flags & ViewFlag::kPerspective;
  // Four of these are stored inverted, so a clear bit gives true. The first also needs a camera in
  // the record.
  view.flags = {(flags & ViewFlag::kCamera) && !(flags & ViewFlag::kFirstFlagClear),
                !(flags & ViewFlag::kSecondFlagClear),
                !(flags & ViewFlag::kThirdFlagClear),
                !(flags & ViewFlag::kFourthFlagClear),
                !(flags & ViewFlag::kFifthFlagClear),
                (flags & ViewFlag::kSixthFlagSet) != 0};
}

ModelTreeViewRecord ReadViewRecord(Cursor& in) {
  const uint32_t flags = ReadWord(in);
  ModelTreeViewRecord view;
  view.id = ReadWord(in);
  if (flags & ViewFlag::kName) view.name = in.ReadTerminated();
  // This comes after the name, which it may extend and search, and before the camera, which needs
  // the projection it decodes.
  DecodeViewState(flags, view);
  if (flags & ViewFlag::kCamera) {
    // The camera is read even when flags[0] is false and it is then dropped, because its bytes
    // still have to be passed over.
    const ViewCamera camera = ReadCamera(in, view.perspective);
    if (view.flags[0]) {
      view.camera = camera;
      // A negative or NaN width or height asks for fitting, while a size of 0 does not. The
      // negated form is what catches the NaN.
      view.fitCamera = !(camera.width >= 0 && camera.height >= 0);
    }
  }
  if (flags & ViewFlag::kMarkupInstances) ReadCounted(in, view.markupInstances);
  if (flags & ViewFlag::kViewInstance) view.outline = ReadChildRecord(in);
  if (flags & ViewFlag::kShownNodes) ReadCounted(in, view.shownNodes);
  if (flags & ViewFlag::kHiddenNodes) ReadCounted(in, view.hiddenNodes);
  if (flags & ViewFlag::kMatrices) view.matrices = ReadList(in, ReadNodeMatrix);
  if (flags & ViewFlag::kPlanes) ReadCounted(in, view.planes);
  return view;
}

ModelTreeItemGroup ReadItemGroup(Cursor& in) {
  const uint32_t flags = ReadWord(in);
  ModelTreeItemGroup group;
  group.id = ReadWord(in);
  if (flags & GeometryFlag::kName) group.name = in.ReadTerminated();
  if (flags & GeometryFlag::kAttributes) group.attributesKey = ReadWord(in);
  // A single child is stored without a count, and a counted list may not be empty, so a group has
  // at least one child once it is read.
  if (flags & GeometryFlag::kInstanceCount) {
    group.children = ReadList(in, ReadChildRecord);
    Require(!group.children.empty());
  } else {
    group.children.push_back(ReadChildRecord(in));
  }
  if (flags & GeometryFlag::kHidden) {
    for (ModelTreeChildRecord& child : group.children) child.removed = false;
  }
  group.markupType = ReadWord(in);
  group.markupSubtype = ReadWord(in);
  if (flags & GeometryFlag::kLinks) ReadCounted(in, group.links);
  return group;
}

ModelTreeLayer ReadLayer(ByteReader& in) {
  const uint32_t flags = ReadWord(in);
  ModelTreeLayer layer;
  layer.index = ReadWord(in);
  if (flags & LayerFlag::kName) layer.name = in.ReadTerminated();
  return layer;
}

ModelTreeFilter::Selection ReadSelection(ByteReader& in) {
  return {ReadBool(in), in.ReadArray<uint32_t>(ReadWord(in))};
}

ModelTreeFilter ReadFilter(ByteReader& in) {
  const uint32_t flags = ReadWord(in);
  ModelTreeFilter filter;
  // The two switches are always present, one on each side of the optional name, so they can't be
  // read together.
  filter.fromList = ReadBool(in);
  if (flags & FilterFlag::kName) filter.name = in.ReadTerminated();
  filter.flag = ReadBool(in);
  if (flags & FilterFlag::kLayers) filter.layers = ReadSelection(in);
  if (flags & FilterFlag::kNodes) filter.nodes = ReadSelection(in);
  return filter;
}

uint8_t ReadType(ByteReader& in) {
  const auto type = in.Read<uint8_t>();
  // The whole mask has to be set for the old form. A type with only some of its bits is returned
  // as it is.
  if ((type & TypeBit::kOldDrawingSheet) != TypeBit::kOldDrawingSheet) return type;
  return static_cast<uint8_t>((type & ~TypeBit::kOldDrawingSheet) | TypeBit::kDrawingSheet);
}

ModelTreeNodeRecord ReadNodeRecord(Cursor& in) {
  using Location = ModelTreeNodeRecord::Location;
  const uint64_t flags = ReadFlags(in);
  // The version is checked before anything else is decoded, so a node that needs a newer SDK than
  // this one is refused at once.
  if (flags & NodeFlag::kSdkVersion) Require(SdkVersion{ReadWord(in), ReadWord(in)} <= kSdkVersion);

  ModelTreeNodeRecord node;
  if (flags & NodeFlag::kEntityTypes) node.entityTypes = ReadList(in, ReadEntityType);
  ReadCommon(in, flags, node);
  if (flags & NodeFlag::kType) node.type = ReadType(in);
  if (flags & NodeFlag::kChildren) ReadCounted(in, node.childKeys);
  // A location for the shared node is looked at only along with its key. Without the key, its flag
  // has no effect.
  if (flags & NodeFlag::kSharedNode) {
    node.sharedNodeKey = ReadWord(in);
    if (flags & NodeFlag::kSharedNodeLocation) node.sharedNodeLocation = in.Read<Location>();
  }
  if (flags & NodeFlag::kReferences) node.references = ReadList(in, ReadChildRecord);
  if (flags & NodeFlag::kExternalPart) node.externalPart = in.Read<Location>();
  if (flags & NodeFlag::kPart) node.part = in.Read<Location>();
  if (flags & NodeFlag::kViews) node.views = ReadList(in, ReadViewRecord);
  if (flags & NodeFlag::kGeometries) node.itemGroups = ReadList(in, ReadItemGroup);
  if (flags & NodeFlag::kUnitScale) node.unitScale = in.Read<double>();
  if (flags & NodeFlag::kBox) node.box = in.Read<std::array<double, 6>>();
  if (flags & NodeFlag::kLayers) node.layers = ReadList(in, ReadLayer);
  // Filters close the record and may be cut off: with too few bytes left for a count the list
  // stays empty and the node is still accepted.
  if ((flags & NodeFlag::kFilters) && in.Has<uint32_t>()) node.filters = ReadList(in, ReadFilter);
  return node;
}

ModelTreeHeader ReadHeaderRecord(Cursor& in) {
  const uint32_t word = ReadWord(in);
  Require(word & HeaderWord::kIsHeader);

  ModelTreeHeader header;
  header.version = ReadWord(in);
  Require(header.version <= kVersion);
  if (header.version >= kFirstVersionWithSdkVersion) header.sdkVersion = in.Read<SdkVersion>();
  // Before version 4 nothing was read into sdkVersion, so the check then sees the record's
  // default.
  Require(header.sdkVersion <= kSdkVersion);
  // Whether the flags word exists depends on the first word and not on the version, so it is read
  // here for older headers too, although they make no use of it.
  const uint32_t flags = word & HeaderWord::kHasFlags ? ReadWord(in) : 0;
  header.root = in.Read<DataKey>();
  header.hasDrawings = ReadBool(in);
  if (header.version >= kFirstVersionWithBrepByte) header.hasBrepData = ReadBool(in);
  if (header.version >= kFirstVersionWithModelName) {
    // The setting is only reported in the header. The cursor's own doubleMatrices, which
    // ReadMatrix goes by, is not changed here.
    header.doubleMatrices = flags & HeaderFlag::kDoubleMatrices;
    if (flags & HeaderFlag::kModelName) header.modelName = in.ReadTerminated();
    header.fileInfo = ReadWord(in);
  }
  return header;
}

template <typename Record>
bool TryRead(Cursor& in, Record (*read)(Cursor&), Record& record) {
  try {
    // The assignment happens only after a complete read, so on failure the caller's record keeps
    // its old content. The cursor, however, stays where the read stopped.
    record = read(in);
    return true;
  } catch (const OutOfBytes&) {
    // Only these two exceptions mean bad data. Others, such as a failed allocation, pass through
    // to the caller.
    return false;
  } catch (const BrokenRule&) {
    return false;
  }
}

}  // namespace

bool ModelTreeReader::ReadHeader(ModelTreeHeader& header) {
  return TryRead(in_, ReadHeaderRecord, header);
}

// One fault in a nested view, group or child rejects the whole node, and no part of it is handed
// out.
bool ModelTreeReader::ReadNode(ModelTreeNodeRecord& node) {
  return TryRead(in_, ReadNodeRecord, node);
}

}  // namespace ZR::Store
