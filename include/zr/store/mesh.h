#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "zr/base/vec3.h"
#include "zr/store/keys.h"

namespace ZR::Store {

// The face, line or point elements of a mesh. An element is a list of indices; all of them share
// one array, so a list that is cleared and filled again does not allocate.
class ElementList {
 public:
  ElementList() = default;
  ElementList(std::initializer_list<std::initializer_list<uint32_t>> elements) {
    for (const auto& element : elements) Add(element);
  }

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }

  // The indices of one element, valid until the list is changed.
  std::span<const uint32_t> operator[](size_t element) const {
    const size_t end = element + 1 < starts_.size() ? starts_[element + 1] : indices_.size();
    return Indices().subspan(starts_[element], end - starts_[element]);
  }

  // The indices of all elements, one element after another.
  std::span<const uint32_t> Indices() const { return indices_; }
  std::span<uint32_t> Indices() { return indices_; }

  // Starts a new element with the given indices, which must not lie in this list.
  void Add(std::span<const uint32_t> indices = {}) {
    starts_.push_back(indices_.size());
    Extend(indices);
  }

  // Starts a new element of `count` zeros and returns them, to be filled in.
  std::span<uint32_t> AddZeros(size_t count) {
    starts_.push_back(indices_.size());
    indices_.resize(indices_.size() + count);
    return Indices().last(count);
  }

  // Lengthens the last element. There must be one.
  void Extend(uint32_t index) { indices_.push_back(index); }
  void Extend(std::span<const uint32_t> indices) {
    indices_.insert(indices_.end(), indices.begin(), indices.end());
  }

  void Clear() {
    indices_.clear();
    starts_.clear();
  }

  friend bool operator==(const ElementList&, const ElementList&) = default;

 private:
  std::vector<uint32_t> indices_;
  std::vector<size_t> starts_;
};

struct TexCoord {
  float u = 0;
  float v = 0;

  friend bool operator==(const TexCoord&, const TexCoord&) = default;
};

// Ends a polyline inside a line element. It stands alone, in place of a whole corner.
inline constexpr uint32_t kPolylineEnd = 0xFFFFFFFF;

// The bytes that classify elements, which reach the viewer as they are.
namespace ElementBits {
inline constexpr uint8_t kOtherFace = 0;
inline constexpr uint8_t kRoundFace = 1;  // on a cone or a cylinder
inline constexpr uint8_t kPlanarFace = 3;
inline constexpr uint8_t kEdge = 4;
}  // namespace ElementBits

// The bits of `MeshRecord::flags`.
namespace MeshFlags {

// These reach the viewer as they are.
inline constexpr uint32_t kCounterClockwise = 0x2;
inline constexpr uint32_t kTwoSided = 0x4;
inline constexpr uint32_t kClosedShell = 0x10000;

// The attributes that the corners of each element kind index, where the mesh has any.
inline constexpr uint32_t kFaceNormals = 0x10;
inline constexpr uint32_t kFaceUvs = 0x20;
inline constexpr uint32_t kFaceValues = 0x40;
inline constexpr uint32_t kLineNormals = 0x100;
inline constexpr uint32_t kLineUvs = 0x200;
inline constexpr uint32_t kLineValues = 0x400;
inline constexpr uint32_t kPointNormals = 0x1000;
inline constexpr uint32_t kPointUvs = 0x2000;
inline constexpr uint32_t kPointValues = 0x4000;

inline constexpr uint32_t kDefault =
    kCounterClockwise | kFaceNormals | kFaceUvs | kFaceValues | kLineValues | kPointValues;

}  // namespace MeshFlags

// A mesh as it is handed to a model. The four attribute arrays belong to the caller and are only
// read during the call.
//
// An element lists corners. A corner is a point index followed by a normal, a texture-coordinate
// and a value index, each only when `flags` names the attribute for the element's kind and its
// array is not empty. Three corners of a face element make a triangle.
struct MeshRecord {
  std::span<const Vec3f> points{};
  std::span<const Vec3f> normals{};
  std::span<const TexCoord> uvs{};
  std::span<const uint32_t> values{};  // colours: the bytes red, green, blue, alpha

  ElementList faceElements{};
  ElementList lineElements{};
  ElementList pointElements{};

  // One byte that classifies each element. There may be fewer bytes than elements, never more.
  std::vector<uint8_t> faceElementBits{};
  std::vector<uint8_t> lineElementBits{};
  std::vector<uint8_t> pointElementBits{};

  MaterialKey faceMaterial = kDefaultMaterial;
  MaterialKey lineMaterial = kDefaultMaterial;
  MaterialKey pointMaterial = kDefaultMaterial;

  MaterialMapKey faceMaterialMap = kNoMaterialMap;
  MaterialMapKey lineMaterialMap = kNoMaterialMap;
  MaterialMapKey pointMaterialMap = kNoMaterialMap;

  uint32_t flags = MeshFlags::kDefault;
};

// The number of indices in a corner of the element kind that the three flags belong to.
inline size_t CornerStride(const MeshRecord& mesh, uint32_t normalsFlag, uint32_t uvsFlag,
                           uint32_t valuesFlag) {
  const auto indexes = [&](uint32_t flag, const auto& array) -> size_t {
    return (mesh.flags & flag) != 0 && !array.empty();
  };
  return 1 + indexes(normalsFlag, mesh.normals) + indexes(uvsFlag, mesh.uvs) +
         indexes(valuesFlag, mesh.values);
}

inline size_t FaceCornerStride(const MeshRecord& mesh) {
  return CornerStride(mesh, MeshFlags::kFaceNormals, MeshFlags::kFaceUvs, MeshFlags::kFaceValues);
}

inline size_t LineCornerStride(const MeshRecord& mesh) {
  return CornerStride(mesh, MeshFlags::kLineNormals, MeshFlags::kLineUvs, MeshFlags::kLineValues);
}

}  // namespace ZR::Store
