#include "convert/structure/instances/default_view_camera.h"

#include "host/records/graphics.h"
#include "host/records/root_base.h"

namespace ZR {
namespace {

std::array<double, 3> ToArray(const Vector3dData& v) { return {v.x, v.y, v.z}; }

Store::ViewCamera ToOrthographic(const CameraData& camera) {
  // An orthographic camera's fields are half extents; a perspective one's are per unit of distance.
  const double factor =
      camera.isOrthographic ? 2.0 : Length(camera.target.ToVec3() - camera.position.ToVec3());
  return {.projection = Store::Projection::Orthographic,
          .position = ToArray(camera.position),
          .target = ToArray(camera.target),
          .up = ToArray(camera.up),
          .width = camera.xField * factor,
          .height = camera.yField * factor};
}

}  // namespace

Status ReadDefaultViewCamera(const MarkupViewHolder& view,
                             std::optional<Store::ViewCamera>& camera) {
  const HostRecord<RootBaseWithGraphicsData> base(view.GetEntity());
  if (!base->graphics) return base.Status();
  const HostRecord<GraphicsData> graphics(base->graphics);
  if ((graphics->behaviour & GraphicsBehaviour::kRemoved) != 0) return Status::Ok;

  const HostRecord<RootBaseData> root(view.GetEntity());
  if (!root || !view->isDefault) return root.Status();

  const HostRecord<SceneDisplayParametersData> scene(view->displayParameters);
  if (!scene->camera) return scene.Status();
  const HostRecord<CameraData> record(scene->camera);
  if (record) camera = ToOrthographic(*record);
  return record.Status();
}

}  // namespace ZR
