/*
 * Converts host cameras and planes into viewer cameras and plane equations, moved by the placement
 * of the view. Both camera functions choose the projection and extents and leave the positions to
 * Aim, which shares Place with PlaneEquation.
 */
#include "convert/structure/views/view_camera.h"

namespace ZR {
namespace {

struct Anchor {
  Vec3d point;
  Vec3d direction;
};

// The identity leaves the direction as the host gave it; any other matrix gives it length 1.
Anchor Place(const Anchor& anchor, const Matrix4& placement) {
  if (placement.IsIdentity()) return anchor;
  return {placement.TransformPoint(anchor.point),
          Normalized(placement.TransformVector(anchor.direction))};
}

// Only position, target and up are transformed; width and height stay as given, even under a
// placement that scales.
Store::ViewCamera Aim(Store::ViewCamera camera, Vec3d position, Vec3d target, Vec3d up,
                      const Matrix4& placement) {
  const Anchor eye = Place({position, up}, placement);
  camera.position = eye.point.ToArray();
  camera.target = placement.TransformPoint(target).ToArray();
  camera.up = eye.direction.ToArray();
  return camera;
}

}  // namespace

Store::ViewCamera ToViewCamera(const CameraData& camera, const Matrix4& placement) {
  const Vec3d position = camera.position.ToVec3();
  const Vec3d target = camera.target.ToVec3();
  // An orthographic camera's fields are half extents; a perspective one's are per unit of distance.
  const double factor = camera.isOrthographic ? 2.0 : Length(target - position);
  // An orthographic xField of 5 gives a width of 10; so does a perspective one of 0.5 with the
  // target 20 away, measured before the placement.
  return Aim({.projection = camera.isOrthographic ? Store::Projection::Orthographic
                                                  : Store::Projection::Perspective,
              .width = camera.xField * factor,
              .height = camera.yField * factor},
             position, target, camera.up.ToVec3(), placement);
}

Store::ViewCamera CameraFacing(const PlaneData& plane, const Matrix4& placement) {
  const Vec3d origin = plane.placement.origin.ToVec3();
  // The eye stands one axis vector off the origin and looks back against the axis.
  return Aim({.projection = Store::Projection::Orthographic, .width = -1, .height = -1},
             origin + plane.placement.Axis(), origin, plane.placement.secondAxis.ToVec3(),
             placement);
}

std::array<double, 4> PlaneEquation(const PlaneData& plane, const Matrix4& placement) {
  const auto [point, normal] =
      Place({plane.placement.origin.ToVec3(), plane.placement.Axis()}, placement);
  // A plane through (0, 0, 5) with normal (0, 0, 1) gives 0, 0, 1, -5.
  return {normal.x, normal.y, normal.z, -Dot(point, normal)};
}

}  // namespace ZR
