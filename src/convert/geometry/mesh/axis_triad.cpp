/*
 * Sizes and builds a mesh of three coloured axis lines with cones at their ends. AxisTriadSize
 * derives the length from the model's box; BuildAxisTriad lays down the shared line points, then
 * adds a line and a cone per axis. The axis number ties these together: it picks the rotation, the
 * colour value and, plus one, the line's end point.
 */
#include "convert/geometry/mesh/axis_triad.h"

#include <array>
#include <cmath>
#include <numbers>

#include "base/matrix4.h"

namespace ZR {
namespace {

constexpr double kTriadsPerDiagonal = 21;
constexpr double kDiagonalOfEmptyModel = 2;

constexpr float kConeLengthShare = 0.2F;
constexpr float kConeRadiusShare = 0.05F;
constexpr uint32_t kConeSegments = 10;

constexpr std::array<uint32_t, 3> kAxisColours = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
constexpr uint32_t kTriadFlags =
    Store::MeshFlags::kFaceNormals | Store::MeshFlags::kFaceValues | Store::MeshFlags::kLineValues;

// A cone around the y axis, with its tip upward.
struct Cone {
  float radius = 0;
  float baseHeight = 0;
  float length = 0;
};

// The direction from a cone's axis to the start of one of its segments.
Vec3f Spoke(uint32_t segment) {
  constexpr float kStep = 2 * std::numbers::pi_v<float> / kConeSegments;
  // The modulo sends the end of the last segment, 10, back to angle 0, so that the rim closes on
  // exactly the values it began with.
  const float angle = static_cast<float>(segment % kConeSegments) * kStep;
  return {std::cos(angle), 0, std::sin(angle)};
}

// Adds the cone, turned by `rotation`, as one face element in the colour of `axis`.
void BuildArrowMesh(const Cone& cone, const Matrix4& rotation, uint32_t axis, MeshBuffers& mesh) {
  const auto turned = [&](Vec3f v) { return rotation.TransformPoint(v.As<double>()).As<float>(); };
  const auto rim = [&](Vec3f spoke) {
    return Vec3f{cone.radius * spoke.x, cone.baseHeight, cone.radius * spoke.z};
  };
  const auto addCorner = [&](Vec3f point, Vec3f normal) {
    const auto normalIndex = static_cast<uint32_t>(mesh.normals.size());
    // Both indices are read before the pushes below, while they still equal the places of the new
    // entries. They differ because the four line points have no normals: the first cone corner is
    // point 4 with normal 0.
    mesh.record.faceElements.Extend(std::array{mesh.NextPoint(), normalIndex, axis});
    mesh.points.push_back(turned(point));
    mesh.normals.push_back(turned(normal));
  };

  constexpr Vec3f kUp = {0, 1, 0};
  constexpr Vec3f kDown = {0, -1, 0};
  mesh.record.faceElements.Add();
  for (uint32_t segment = 0; segment < kConeSegments; ++segment) {
    const Vec3f from = Spoke(segment);
    const Vec3f to = Spoke(segment + 1);

    addCorner({0, cone.baseHeight + cone.length, 0}, kUp);
    addCorner(rim(from), from);
    addCorner(rim(to), to);

    // The base takes `to` before `from`, so that it winds clockwise seen from outside, as the side
    // triangle does.
    addCorner({0, cone.baseHeight, 0}, kDown);
    addCorner(rim(to), kDown);
    addCorner(rim(from), kDown);
  }
}

}  // namespace

float AxisTriadSize(const Box3d& modelBox) {
  const double diagonal = modelBox.IsValid() ? Length(modelBox.Extent()) : kDiagonalOfEmptyModel;
  return static_cast<float>(diagonal / kTriadsPerDiagonal);
}

void BuildAxisTriad(float size, MeshBuffers& mesh) {
  constexpr double kQuarterTurn = std::numbers::pi / 2;
  const std::array<Matrix4, 3> fromYToAxis = {Matrix4::FromRotationAngles(0, 0, kQuarterTurn),
                                              Matrix4::FromRotationAngles(0, 0, 0),
                                              Matrix4::FromRotationAngles(-kQuarterTurn, 0, 0)};
  const float coneLength = size * kConeLengthShare;
  // For size 10 the cone has radius 0.5 and spans 8 to 10, so that its tip falls on the end of the
  // line.
  const Cone cone = {size * kConeRadiusShare, size - coneLength, coneLength};

  mesh.Start(kTriadFlags);
  mesh.points = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
  mesh.values.assign(kAxisColours.begin(), kAxisColours.end());
  mesh.record.lineElements.Add();
  for (uint32_t axis = 0; axis < 3; ++axis) {
    // The three lines share one element, whose corners are pairs of point and value. Axis 1 writes
    // 0, 1, 2, 1: a line from the origin to (0, size, 0) in the second colour.
    mesh.record.lineElements.Extend(std::array{0U, axis, axis + 1, axis, Store::kPolylineEnd});
    BuildArrowMesh(cone, fromYToAxis[axis], axis, mesh);
  }
}

}  // namespace ZR
