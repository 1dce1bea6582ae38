/*
 * Turns the faces of a Tess3D into face and line elements of a mesh. Start copies the points,
 * normals and texture coordinates; the arrays it leaves empty decide which indices a face corner
 * has, so it must run before AddFace. AddFace decodes a face into corners_, writes its triangles
 * from there and then its wires. Classify comes last, since it compares the finished element
 * counts with those found in the topology.
 */
#include "convert/geometry/mesh/face_mesh.h"

#include <algorithm>

namespace ZR {
namespace {

// The value of the lines of a mesh with vertex colours, and the first of its values.
constexpr uint32_t kOpaqueBlack = PackRgba(0, 0, 0, 255);
constexpr uint32_t kBlackValue = 0;

// The value index of a corner that has no colour in a mesh where others have.
constexpr uint32_t kNoValue = 0xFFFFFFFF;

void ReadTextureCoords(std::span<const double> coordinates, bool flipV,
                       std::vector<Store::TexCoord>& uvs) {
  uvs.resize(coordinates.size() / 2);
  for (size_t i = 0; i < uvs.size(); ++i) {
    const auto v = static_cast<float>(coordinates[2 * i + 1]);
    // A flipped v is also held within 0 to 1: 0.25 becomes 0.75, while -0.5 gives 1.5 and ends as
    // 1. Without the flip, v passes through unlimited.
    uvs[i] = {static_cast<float>(coordinates[2 * i]), flipV ? std::clamp(1 - v, 0.0F, 1.0F) : v};
  }
}

}  // namespace

// Pushes one byte whatever the surface is, so that Classify can match bytes and face elements by
// position.
void ShellTraits::AddFace(EntityType surface) {
  switch (surface) {
    case EntityType::Cone:
    case EntityType::Cylinder: faceKinds.push_back(Store::ElementBits::kRoundFace); break;
    case EntityType::Plane: faceKinds.push_back(Store::ElementBits::kPlanarFace); break;
    default: faceKinds.push_back(Store::ElementBits::kOtherFace); break;
  }
}

void ShellTraits::Clear() {
  closed = false;
  faceKinds.clear();
  edgeCount = 0;
}

void FaceMesh::Start(const Tess3DHolder& tess3D) {
  mesh_.Start();
  AppendNarrowed(tess3D.GetPoints(), mesh_.points);
  // An empty normal array is what makes AddTriangles leave out the normal index.
  if (!options_.dropNormals) AppendNarrowed(tess3D.GetNormals(), mesh_.normals);
  ReadTextureCoords(tess3D.GetTextureCoords(), options_.flipV, mesh_.uvs);

  if (tess3D.HasVertexColours()) {
    mesh_.values.push_back(kOpaqueBlack);
    // A new table: emptying the old one would cost as much as the most colourful mesh so far.
    valueOfColour_ = decltype(valueOfColour_){{kOpaqueBlack, kBlackValue}};
  }
}

Status FaceMesh::AddFace(const TessFaceView& face, const BrepEdgeFlags& edgeFlags) {
  corners_.Clear();
  const uint32_t index = face.GetIndex();
  if (const Status status = DecodeTessFace(face.GetTess3D(), index, corners_); Failed(status)) {
    mesh_.record.faceElements.Add();
    return status;
  }
  AddTriangles();

  if (options_.noFaceWires) return Status::Ok;
  // A face beyond the end of the flags gets an empty list, with which AddWires leaves out no wire.
  return index < edgeFlags.size() ? AddWires(face, edgeFlags[index]) : AddWires(face, {});
}

void FaceMesh::AddTriangles() {
  const bool hasNormals = !mesh_.normals.empty();
  const bool hasUvs = !mesh_.uvs.empty();
  const bool hasValues = !mesh_.values.empty();
  const size_t cornerSize = mesh_.FaceCornerSize();
  const size_t cornerCount = corners_.pairs.size() + corners_.triples.size();

  // The room is taken in one go, so FaceCornerSize has to count exactly the indices that `write`
  // puts out. With normals and values but no texture coordinates, two triangles take 6 * 3
  // numbers.
  uint32_t* out = mesh_.record.faceElements.AddZeros(cornerCount * cornerSize).data();
  size_t corner = 0;
  const auto write = [&](uint32_t point, uint32_t normal, uint32_t texture) {
    *out++ = point / 3;
    if (hasNormals) *out++ = normal / 3;
    if (hasUvs) *out++ = texture / 2;
    if (hasValues) *out++ = ValueOfCorner(corner++);
  };
  for (const auto& pair : corners_.pairs) write(pair.point, pair.normal, 0);
  for (const auto& triple : corners_.triples) write(triple.point, triple.normal, triple.texture);
}

uint32_t FaceMesh::ValueOfCorner(size_t corner) {
  if (corners_.colours.empty()) return kNoValue;
  const uint32_t colour = corners_.colours[corner];
  // The size is read before the push, so it is the index the new colour will have. After the
  // initial black, the colours red, red, blue get 1, 1, 2.
  const auto [entry, isNew] =
      valueOfColour_.try_emplace(colour, static_cast<uint32_t>(mesh_.values.size()));
  if (isNew) mesh_.values.push_back(colour);
  return entry->second;
}

// A wanted edge without a wire still gets its element, so that lines and edges stay in step.
Status FaceMesh::AddWires(const TessFaceView& face, const std::vector<bool>& wanted) {
  const size_t cornerSize = mesh_.LineCornerSize();
  const size_t count = std::max<size_t>(face.GetWireCount(), wanted.size());
  for (uint32_t wire = 0; wire < count; ++wire) {
    if (wire < wanted.size() && !wanted[wire]) continue;

    std::span<const uint32_t> offsets;
    // Past the last wire the offsets stay empty. With three wires and the flags 1, 0, 1, 1, the
    // elements are wire 0, wire 2 and an empty one.
    if (wire < face.GetWireCount()) {
      if (const Status status = face.GetWire(wire, offsets); Failed(status)) return status;
    }
    static_assert(kBlackValue == 0, "The value indices are left at zero.");
    const auto corners = mesh_.record.lineElements.AddZeros(offsets.size() * cornerSize);
    for (size_t i = 0; i < offsets.size(); ++i) corners[i * cornerSize] = offsets[i] / 3;
  }
  return Status::Ok;
}

void FaceMesh::Classify(const ShellTraits& shell, bool forceClosed) {
  Store::MeshRecord& record = mesh_.record;
  if (shell.closed || forceClosed) record.flags |= Store::MeshFlags::kClosedShell;
  // The bytes belong to elements by position alone, so with unequal counts they can't be assigned
  // and are left out.
  if (shell.faceKinds.size() == record.faceElements.size()) {
    record.faceElementBits = shell.faceKinds;
  }
  if (shell.edgeCount == record.lineElements.size()) {
    record.lineElementBits.assign(shell.edgeCount, Store::ElementBits::kEdge);
  }
}

}  // namespace ZR
