/*
 * Checks the corners of a mesh's faces, lines and points and gives each corner a single vertex
 * index. An ElementPacker walks the elements of one kind, decodes their corners and asks
 * VertexSharing for the vertex. One VertexSharing serves all three kinds in turn, so its element
 * numbers and vertex list run on from faces to lines to points. Both add to the same flags, which
 * must therefore be set to their starting value before either is constructed.
 */
#include "stream/prepare/mesh_packer.h"

#include <algorithm>
#include <bit>
#include <span>

namespace ZR::Store {
namespace {

using Words = std::span<const uint32_t>;

enum Kind : size_t { kFaces, kLines, kPoints };

struct AttributeFlags {
  uint32_t normals;
  uint32_t uvs;
  uint32_t values;
};

constexpr std::array<AttributeFlags, 3> kAttributeFlags = {{
    {MeshFlags::kFaceNormals, MeshFlags::kFaceUvs, MeshFlags::kFaceValues},
    {MeshFlags::kLineNormals, MeshFlags::kLineUvs, MeshFlags::kLineValues},
    {MeshFlags::kPointNormals, MeshFlags::kPointUvs, MeshFlags::kPointValues},
}};

// The mesh flags that mean something only to a viewer.
constexpr uint32_t kViewerFlags = 0x30007;

// The top byte of a value is its alpha, and 0xFF there means opaque.
constexpr uint32_t kAlphaMask = 0xFF000000;

// Which attribute indices follow the point index in the corners of one kind of element.
struct CornerLayout {
  // An attribute takes part only if the mesh has both the flag for this kind and a non-empty
  // array. With normals and values but no texture coordinates, a corner is three words: point,
  // normal, value.
  CornerLayout(const MeshPayload& mesh, Kind kind)
      : normal((mesh.flags & kAttributeFlags[kind].normals) != 0 && !mesh.normals.empty()),
        uv((mesh.flags & kAttributeFlags[kind].uvs) != 0 && !mesh.uvs.empty()),
        value((mesh.flags & kAttributeFlags[kind].values) != 0 && !mesh.values.empty()),
        size(1u + normal + uv + value) {}

  bool normal;
  bool uv;
  bool value;
  size_t size;
};

// The vertex bits are shared by all kinds: if only the faces have normals, the vertices of lines
// get room for one too.
uint32_t LevelFlagsOf(const CornerLayout& layout, Kind kind) {
  return (layout.normal ? kAttributeFlags[kind].normals | LevelFlags::kVertexNormals : 0) |
         (layout.uv ? kAttributeFlags[kind].uvs | LevelFlags::kVertexUvs : 0) |
         (layout.value ? kAttributeFlags[kind].values | LevelFlags::kVertexValues : 0);
}

template <typename T>
bool SameAttribute(const std::vector<T>& values, uint32_t a, uint32_t b) {
  // Compares what the indices refer to, so two entries with equal contents count as the same. A
  // missing attribute matches only another missing one, and is ruled out before the array is read.
  return a == b || (a != kNoIndex && b != kNoIndex && values[a] == values[b]);
}

uint64_t Mix(uint64_t hash, uint32_t word) {
  // Multiplying carries differences towards the high bits; the rotation brings them back down for
  // the next round. The user of the hash should take its high bits.
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  return (std::rotl(hash, 32) ^ word) * kGoldenRatio;
}

// Adding zero turns -0 into +0, which it is equal to.
uint64_t Mix(uint64_t hash, float number) {
  return Mix(hash, std::bit_cast<uint32_t>(number + 0.0f));
}

// Finds or makes the vertex of each corner, one element after another. A point's own vertex goes to
// the first element that uses it. Its further vertices are found through a hash table that only
// knows those of the current element, so no search depends on how often a point is used.
class VertexSharing {
 public:
  VertexSharing(const MeshPayload& mesh, PackedMesh& packed) : mesh_(mesh), packed_(packed) {
    packed.vertices.assign(mesh.points.size(), {});
    packed.usedVertexCount = 0;
    // Old contents may stay, since an entry is read only after its point was claimed in this run.
    // The buckets must be emptied, because vertex numbers left from another mesh could pass for
    // current ones.
    packed.elementOfPoint.resize(mesh.points.size());
    packed.buckets.clear();
    packed.nextInBucket.clear();
  }

  void StartElement(size_t cornerCount) {
    constexpr size_t kCornersPerBucket = 2;
    ++element_;
    firstOfElement_ = static_cast<uint32_t>(packed_.vertices.size());
    // A power of two lets a mask pick the bucket. 100 corners give 50, rounded up to 64 buckets; a
    // single corner gives 0, which bit_ceil turns into 1.
    bucketCount_ = std::bit_ceil(cornerCount / kCornersPerBucket);
  }

  uint32_t VertexOf(const PackedVertex& corner) {
    PackedVertex& own = packed_.vertices[corner.point];
    if (!own.IsUsed()) {
      own = corner;
      packed_.elementOfPoint[corner.point] = element_;
      Count(corner);
      return corner.point;
    }
    // In a mesh of 8 points, the first triangle at point 5 gets vertex 5. A second triangle there
    // gets vertex 8, the first one past the points, even if its attributes are the same.
    const bool matches = packed_.elementOfPoint[corner.point] == element_ && Same(own, corner);
    return matches ? corner.point : FurtherVertexOf(corner);
  }

 private:
  uint32_t FurtherVertexOf(const PackedVertex& corner) {
    // New buckets hold 0. That ends a chain, as firstOfElement_ is at least the number of points,
    // and a corner in range implies at least one.
    if (packed_.buckets.size() < bucketCount_) packed_.buckets.resize(bucketCount_);
    uint32_t& head = packed_.buckets[Hash(corner) & (bucketCount_ - 1)];
    // A vertex from before the current element ends a chain, so the buckets need no clearing.
    for (uint32_t vertex = head; vertex >= firstOfElement_;
         vertex = packed_.nextInBucket[vertex - mesh_.points.size()]) {
      if (Same(packed_.vertices[vertex], corner)) return vertex;
    }
    // Both lists grow together, so that the link of a vertex stands at its number less the number
    // of points. The link must take the old head before the head is replaced.
    packed_.nextInBucket.push_back(head);
    head = static_cast<uint32_t>(packed_.vertices.size());
    packed_.vertices.push_back(corner);
    Count(corner);
    return head;
  }

  void Count(const PackedVertex& vertex) {
    ++packed_.usedVertexCount;
    if (vertex.value != kNoIndex && (mesh_.values[vertex.value] & kAlphaMask) != kAlphaMask) {
      packed_.flags |= LevelFlags::kTransparentValues;
    }
  }

  // The point is compared too, because corners of different points can meet in one bucket.
  bool Same(const PackedVertex& a, const PackedVertex& b) const {
    return a.point == b.point && SameAttribute(mesh_.normals, a.normal, b.normal) &&
           SameAttribute(mesh_.uvs, a.uv, b.uv) && SameAttribute(mesh_.values, a.value, b.value);
  }

  // The attributes only scatter a corner within a window that moves with its point. Neighbouring
  // points so use neighbouring buckets, which keeps the table of a huge element in the cache.
  uint64_t Hash(const PackedVertex& corner) const {
    constexpr uint64_t kBucketsPerPoint = 4;
    constexpr int kWindowBits = 13;
    // Hashes the attribute values rather than their indices, to agree with Same: equal corners
    // must reach the same bucket even when their indices differ.
    uint64_t hash = Mix(0, corner.point);
    if (corner.normal != kNoIndex) {
      const Vec3f normal = mesh_.normals[corner.normal];
      hash = Mix(Mix(Mix(hash, normal.x), normal.y), normal.z);
    }
    if (corner.uv != kNoIndex) {
      const TexCoord uv = mesh_.uvs[corner.uv];
      hash = Mix(Mix(hash, uv.u), uv.v);
    }
    if (corner.value != kNoIndex) hash = Mix(hash, mesh_.values[corner.value]);
    // The top 13 bits give an offset from 0 to 8191, so point 100 falls on 400 to 8591 before the
    // caller's mask wraps it.
    return kBucketsPerPoint * corner.point + (hash >> (64 - kWindowBits));
  }

  const MeshPayload& mesh_;
  PackedMesh& packed_;
  uint32_t element_ = 0;
  uint32_t firstOfElement_ = 0;
  size_t bucketCount_ = 0;
};

// Packs the elements of one kind.
class ElementPacker {
 public:
  ElementPacker(const MeshPayload& mesh, Kind kind, VertexSharing& sharing, PackedMesh& packed)
      : mesh_(mesh),
        kind_(kind),
        layout_(mesh, kind),
        sharing_(sharing),
        indices_(packed.indices[kind]),
        ranges_(packed.ranges[kind]) {
    packed.flags |= LevelFlagsOf(layout_, kind);
    indices_.clear();
    ranges_.clear();
  }

  // A list of bits that is shorter than the elements starts over.
  bool Pack(const ElementList& elements, std::span<const uint8_t> bits) {
    // Just an estimate: the inner corners of a polyline are stored twice, so lines can need more.
    indices_.reserve(elements.Indices().size() / layout_.size);
    ranges_.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
      const Words words = elements[i];
      const size_t first = indices_.size();
      sharing_.StartElement(words.size() / layout_.size);
      if (!(kind_ == kLines ? AddSegments(words) : AddCorners(words))) return false;
      ranges_.push_back({.first = static_cast<uint32_t>(first),
                         .count = static_cast<uint32_t>(indices_.size() - first),
                         .bits = bits.empty() ? 0u : bits[i % bits.size()]});
    }
    return true;
  }

 private:
  bool AddCorners(Words words) {
    for (size_t at = 0; at < words.size(); at += layout_.size) {
      if (!AddCorner(words, at)) return false;
    }
    return true;
  }

  // Each corner is joined to the next one: 4, 7, 9 and an end mark give the pairs 4-7 and 7-9. The
  // last corner before a mark starts no segment, so a polyline of one corner yields nothing. The
  // mark is looked for only where a corner would begin.
  bool AddSegments(Words words) {
    size_t at = 0;
    while (at < words.size()) {
      if (words[at] == kPolylineEnd) {
        ++at;
        continue;
      }
      const size_t next = at + layout_.size;
      const bool continues = next < words.size() && words[next] != kPolylineEnd;
      if (continues && !(AddCorner(words, at) && AddCorner(words, next))) return false;
      at = next;
    }
    return true;
  }

  bool AddCorner(Words words, size_t at) {
    if (words.size() - at < layout_.size) return false;
    PackedVertex corner{.point = words[at]};
    if (layout_.normal) corner.normal = words[++at];
    if (layout_.uv) corner.uv = words[++at];
    if (layout_.value) corner.value = words[++at];
    // Must come before VertexOf, which uses the indices on the arrays without checking them.
    if (!IsInRange(corner)) return false;
    indices_.push_back(sharing_.VertexOf(corner));
    return true;
  }

  bool IsInRange(const PackedVertex& corner) const {
    return corner.point < mesh_.points.size() &&
           (!layout_.normal || corner.normal < mesh_.normals.size()) &&
           (!layout_.uv || corner.uv < mesh_.uvs.size()) &&
           (corner.value == kNoIndex || corner.value < mesh_.values.size());
  }

  const MeshPayload& mesh_;
  const Kind kind_;
  const CornerLayout layout_;
  VertexSharing& sharing_;
  std::vector<uint32_t>& indices_;
  std::vector<ElementRange>& ranges_;
};

}  // namespace

bool PackMeshElements(const MeshPayload& mesh, PackedMesh& packed) {
  packed.flags = mesh.flags & kViewerFlags;
  VertexSharing sharing(mesh, packed);
  const auto pack = [&](Kind kind, const ElementList& elements, std::span<const uint8_t> bits) {
    return ElementPacker(mesh, kind, sharing, packed).Pack(elements, bits);
  };
  // Stops at the first kind that fails. The lists of later kinds then still hold what an earlier
  // mesh left there, so the result is of no use after false.
  return pack(kFaces, mesh.faceElements, mesh.faceElementBits) &&
         pack(kLines, mesh.lineElements, mesh.lineElementBits) &&
         pack(kPoints, mesh.pointElements, mesh.pointElementBits);
}

}  // namespace ZR::Store
