/*
 * Reduces a mesh to a digest that picks candidates, and tests whether one affine map takes a
 * stored mesh to a new one. SurveyPoints finds the extreme points, two of which can serve
 * PickReferencePoints as a base line. MeshMatchesRigidly reads the same indices in both meshes, so
 * it relies on both listing their points in the same order. The functions keep no state between
 * calls. The digest proves nothing by itself: points, normals and lists are compared in full.
 */
#include "store/sharing/mesh_matching.h"

#include <Eigen/LU>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "store/records/records.h"
#include "store/sharing/content_hash.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// Relative to the mesh's size for points and normals, and absolute for the identity test.
constexpr float kTolerance = 1e-5f;

// Offsets from the first point cancel a translation, while a rotation generally changes the
// result.
uint32_t Signature(std::span<const Vec3f> points) {
  constexpr float kResolution = 100000;
  const auto sumOfOffsets = [first = points.front()](Vec3f point) {
    return first.x - point.x + first.y - point.y + first.z - point.z;
  };
  const float toMiddle = sumOfOffsets(points[(points.size() - 1) / 2]);
  // With offset sums of 1 to the middle point and 3 to the last, this is 3 / (1 + 1) * 100000 =
  // 150000. A toMiddle of -1 divides by zero, and TruncatedLowBits turns the infinity or NaN into
  // 0.
  return TruncatedLowBits(sumOfOffsets(points.back()) / (toMiddle + 1) * kResolution);
}

template <typename List>
void HashList(ContentHash64& hash, const List& list) {
  // The count goes first so that elements can't move between neighbouring lists unnoticed: {1},
  // {2, 3} and {1, 2}, {3} feed different bytes.
  hash.Feed(BytesOf(CountOf(list)));
  hash.Feed(AsBytes(list));
}

void HashElementLists(ContentHash64& hash, const ElementList& elements) {
  hash.Feed(BytesOf(CountOf(elements)));
  for (size_t i = 0; i < elements.size(); ++i) HashList(hash, elements[i]);
}

// The first of the points with the largest measure above 0, leaving out those that are taken.
template <typename Measure>
std::optional<uint32_t> Farthest(std::span<const Vec3f> points, std::span<const uint32_t> taken,
                                 Measure measure) {
  std::optional<uint32_t> farthest;
  float largest = 0;
  for (uint32_t i = 0; i < points.size(); ++i) {
    const float value = measure(points[i]);
    // The strict comparison keeps the first of equal points and passes over a NaN.
    if (value > largest && std::ranges::find(taken, i) == taken.end()) {
      largest = value;
      farthest = i;
    }
  }
  return farthest;
}

bool SameUv(TexCoord a, TexCoord b) {
  return NeitherLessNorGreater(a.u, b.u) && NeitherLessNorGreater(a.v, b.v);
}

// Whether the two agree in all that a transform leaves alone.
bool SameStructure(const MeshPayload& stored, const MeshRecord& mesh) {
  return stored.points.size() == mesh.points.size() &&
         stored.normals.size() == mesh.normals.size() && stored.flags == mesh.flags &&
         stored.faceElementBits == mesh.faceElementBits &&
         stored.lineElementBits == mesh.lineElementBits &&
         stored.pointElementBits == mesh.pointElementBits &&
         std::ranges::equal(stored.uvs, mesh.uvs, SameUv) &&
         std::ranges::equal(stored.values, mesh.values) &&
         stored.faceElements == mesh.faceElements && stored.lineElements == mesh.lineElements &&
         stored.pointElements == mesh.pointElements;
}

Eigen::Matrix4f BuildReferenceFrame(std::span<const Vec3f> points,
                                    const ReferencePoints& reference) {
  const Vec3f origin = points[reference.triangle[0]];
  const Vec3f x = origin - points[reference.triangle[1]];
  const Vec3f y = origin - points[reference.triangle[2]];
  // Without an apex the cross product supplies a direction out of the triangle's plane, as three
  // edges in one plane would give a matrix with no inverse.
  const Vec3f z = reference.apex ? origin - points[*reference.apex] : CrossProduct(x, y);
  // Rows are written out here, but the columns carry the meaning: the frame takes (0, 0, 0) to
  // triangle[0] and (-1, 0, 0) to triangle[1].
  return Eigen::Matrix4f{{x.x, y.x, z.x, origin.x},
                         {x.y, y.y, z.y, origin.y},
                         {x.z, y.z, z.z, origin.z},
                         {0, 0, 0, 1}};
}

bool IsNearlyIdentity(const Eigen::Matrix4f& matrix) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      const float element = matrix(row, column);
      // The last column is tested like the rest, so a shift of 0.001 is no identity, however large
      // the mesh.
      const bool near = row == column
                            ? std::abs(element - 1) <= std::min(std::abs(element), 1.f) * kTolerance
                            : std::abs(element) <= kTolerance;
      if (!near) return false;
    }
  }
  return true;
}

// An affine map, out of Eigen's types for the loops over all points.
struct Mapping {
  std::array<Vec3f, 4> columns{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

  Mapping() = default;
  template <typename Matrix>
  explicit Mapping(const Matrix& matrix) {
    // A 3x3 matrix leaves the fourth column at zero, so normals are not shifted. Of a 4x4 matrix
    // the bottom row is dropped.
    for (int c = 0; c < matrix.cols(); ++c) {
      columns[static_cast<size_t>(c)] = {matrix(0, c), matrix(1, c), matrix(2, c)};
    }
  }

  bool Takes(std::span<const Vec3f> from, std::span<const Vec3f> to, float tolerance) const {
    // Ranges of different lengths are not equal, and a NaN on either side fails the comparisons
    // below, so both count as a mismatch.
    return std::ranges::equal(from, to, [&](Vec3f a, Vec3f b) {
      const Vec3f miss = columns[0] * a.x + columns[1] * a.y + columns[2] * a.z + columns[3] - b;
      return std::abs(miss.x) <= tolerance && std::abs(miss.y) <= tolerance &&
             std::abs(miss.z) <= tolerance;
    });
  }

  Matrix3x4 ToMatrix() const {
    Matrix3x4 matrix;
    // The order is column by column: element 10 is columns[3][1], the shift along y.
    for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = columns[i / 3][i % 3];
    return matrix;
  }
};

}  // namespace

PointSurvey SurveyPoints(std::span<const Vec3f> points) {
  PointSurvey survey;
  if (points.empty()) return survey;

  Box3f& box = survey.box;
  box = {points.front(), points.front()};
  for (uint32_t i = 0; i < points.size(); ++i) {
    const Vec3f point = points[i];
    if (!IsFinite(point)) throw Exception("NAN or INF in mesh point: " + std::to_string(i));
    // Equal values don't replace an index: for x values 2, 5, 1, 5 the lowest is point 2 and the
    // highest point 1. The box starts at the first point, which the zeroed indices already name.
    for (size_t axis = 0; axis < 3; ++axis) {
      if (point[axis] < box.min[axis]) {
        box.min[axis] = point[axis];
        survey.lowest[axis] = i;
      } else if (point[axis] > box.max[axis]) {
        box.max[axis] = point[axis];
        survey.highest[axis] = i;
      }
    }
  }
  return survey;
}

uint64_t MeshDigest(const MeshRecord& mesh) {
  ContentHash64 hash;
  // A transform changes the bytes of points and normals, so they enter by count and signature
  // only. MeshSharing also indexes digests that the model's entries already hold, so after a
  // change to what is fed here, new meshes would no longer find those.
  hash.Feed(BytesOf(std::array{Signature(mesh.points), CountOf(mesh.points), CountOf(mesh.normals),
                               CountOf(mesh.uvs), CountOf(mesh.values)}));
  hash.Feed(AsBytes(mesh.uvs));
  hash.Feed(AsBytes(mesh.values));
  HashList(hash, mesh.faceElementBits);
  HashList(hash, mesh.lineElementBits);
  HashList(hash, mesh.pointElementBits);
  hash.Feed(BytesOf(mesh.flags));
  HashElementLists(hash, mesh.faceElements);
  HashElementLists(hash, mesh.lineElements);
  HashElementLists(hash, mesh.pointElements);
  return hash.Digest();
}

Plane TriangleNormal(Vec3f a, Vec3f b, Vec3f c) {
  const Vec3f u = c - a;
  const Vec3f v = b - a;
  Vec3f normal = CrossProduct(u, v);
  const float length = Length(normal);
  // Rounding alone can give the cross product about this length, so a shorter one has no
  // dependable direction. Two edges of length 100 give 10000 * 1.19e-7, or about 0.0012.
  const float noise =
      std::sqrt(LengthSquared(v) * LengthSquared(u)) * std::numeric_limits<float>::epsilon();
  if (length > noise) {
    normal = normal / length;
  } else {
    using Edges = Eigen::Matrix<float, 2, 3>;
    // The third right singular vector is perpendicular to both edges, even when they are parallel
    // or zero. It takes the full V, since a thin one has only two columns.
    const Eigen::JacobiSVD<Edges> svd(Edges{{u.x, u.y, u.z}, {v.x, v.y, v.z}}, Eigen::ComputeFullV);
    // Edges too long for a float leave the decomposition unset.
    normal = svd.info() == Eigen::Success ? LoadVec3(svd.matrixV().col(2).data()) : Vec3f{0, 0, 1};
  }
  return {normal, -Dot(normal, a)};
}

std::optional<ReferencePoints> PickReferencePoints(std::span<const Vec3f> points, uint32_t first,
                                                   uint32_t second) {
  const Vec3f a = points[first];
  const Vec3f b = points[second];
  // The measure is the square of twice the triangle's area, so it finds the point farthest from
  // the base line. When both given points coincide it is 0 throughout, and there is no reference.
  const std::optional<uint32_t> third = Farthest(points, std::array{first, second}, [&](Vec3f p) {
    return LengthSquared(CrossProduct(p - b, a - b));
  });
  if (!third) return std::nullopt;

  // The frame's origin is the end of the base line that is nearer to the third point.
  const Vec3f c = points[*third];
  if (LengthSquared(c - b) < LengthSquared(c - a)) std::swap(first, second);

  ReferencePoints reference{.triangle = {first, second, *third}};
  // After a swap, a and b no longer stand for first and second, so the points are read again.
  const Plane plane = TriangleNormal(points[first], points[second], c);
  reference.apex = Farthest(points, reference.triangle,
                            [&](Vec3f p) { return std::abs(Dot(plane.normal, p) + plane.offset); });
  return reference;
}

std::optional<Matrix3x4> MeshMatchesRigidly(const MeshPayload& stored, const MeshRecord& mesh,
                                            const ReferencePoints& reference) {
  // This has to come first: it proves the point counts equal, and only then do indices picked in
  // `mesh` also fit `stored`.
  if (!SameStructure(stored, mesh)) return std::nullopt;

  const Eigen::Matrix4f fromStored = BuildReferenceFrame(stored.points, reference).inverse();
  // A stored point goes to its coordinates in the stored frame, and from there to the new mesh.
  const Eigen::Matrix4f transform = BuildReferenceFrame(mesh.points, reference) * fromStored;
  // The stored points at these indices may lie in one plane, in which case the inverse can hold
  // infinities or NaNs.
  if (!transform.allFinite()) return std::nullopt;

  // Both stay the exact identity when the transform is close to it, so rounding noise is not
  // returned as a matrix.
  Mapping ofPoints;
  Mapping ofNormals;
  if (!IsNearlyIdentity(transform)) {
    const Eigen::Matrix3f transposed = transform.topLeftCorner<3, 3>().transpose();
    ofPoints = Mapping(transform);
    // Normals take the inverse transpose to stay perpendicular under stretching: doubling x turns
    // the direction (1, 1, 0) into (0.5, 1, 0). Lengths are not restored afterwards.
    ofNormals = Mapping(Eigen::Matrix3f(transposed.inverse()));
  }

  // A reference edge of length 200 allows a miss of 0.002 on each axis.
  const float tolerance =
      Length(mesh.points[reference.triangle[0]] - mesh.points[reference.triangle[1]]) * kTolerance;
  if (!ofPoints.Takes(stored.points, mesh.points, tolerance) ||
      !ofNormals.Takes(stored.normals, mesh.normals, tolerance)) {
    return std::nullopt;
  }
  return ofPoints.ToMatrix();
}

}  // namespace ZR::Store
