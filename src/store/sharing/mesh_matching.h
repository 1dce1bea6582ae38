#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "store/payload/payloads.h"
#include "zr/base/box.h"
#include "zr/store/mesh.h"
#include "zr/store/scene.h"

// The geometry of telling that one mesh is another under a transform. Four well spread points of
// the new mesh and the points of the same indices in the old one fix the only transform that can
// do; all points and normals are then tried against it. Everything is in single precision.

namespace ZR::Store {

// The box of a mesh's points, and for each of its faces the first point that lies on it.
struct PointSurvey {
  Box3f box{{}, {}};
  std::array<uint32_t, 3> lowest{};
  std::array<uint32_t, 3> highest{};
};

// No points give a box of zeros. Throws "NAN or INF in mesh point: <index>".
PointSurvey SurveyPoints(std::span<const Vec3f> points);

// Equal for a mesh and its translated copies. Points and normals count only through a signature of
// three points. There must be a point.
uint64_t MeshDigest(const MeshRecord& mesh);

struct Plane {
  Vec3f normal;  // of length 1
  float offset = 0;
};

// A plane through the three points, even when they lie on a line.
Plane TriangleNormal(Vec3f a, Vec3f b, Vec3f c);

struct ReferencePoints {
  std::array<uint32_t, 3> triangle{};
  std::optional<uint32_t> apex{};  // none when all points lie in the triangle's plane
};

// Completes two points to the largest triangle, and that to the highest tetrahedron. There is none
// when all points lie on a line.
std::optional<ReferencePoints> PickReferencePoints(std::span<const Vec3f> points, uint32_t first,
                                                   uint32_t second);

// The transform that takes `stored` to `mesh`, if there is one. One that is all but the identity is
// returned as exactly that.
std::optional<Matrix3x4> MeshMatchesRigidly(const MeshPayload& stored, const MeshRecord& mesh,
                                            const ReferencePoints& reference);

}  // namespace ZR::Store
