/*
 * Follows the links from a markup view to its camera and stops at the first one that is missing.
 */
#include "convert/structure/instances/default_view_camera.h"

#include "convert/structure/views/view_camera.h"
#include "host/records/graphics.h"
#include "host/records/root_base.h"

namespace ZR {

Status ReadDefaultViewCamera(const MarkupViewHolder& view,
                             std::optional<Store::ViewCamera>& camera) {
  const HostRecord<RootBaseWithGraphicsData> base(view.GetEntity());
  // The status returned is that of the record just read, so a failed read is reported, while a
  // link that is simply absent leaves the call successful.
  if (!base->graphics) return base.Status();
  const HostRecord<GraphicsData> graphics(base->graphics);
  if ((graphics->behaviour & GraphicsBehaviour::kRemoved) != 0) return Status::Ok;

  const HostRecord<RootBaseData> root(view.GetEntity());
  if (!root || !view->isDefault) return root.Status();

  const HostRecord<SceneDisplayParametersData> scene(view->displayParameters);
  if (!scene->camera) return scene.Status();
  const HostRecord<CameraData> record(scene->camera);
  if (!record) return record.Status();
  camera = ToViewCamera(*record);
  // Must follow the conversion, which assigns the whole camera.
  camera->projection = Store::Projection::Orthographic;
  return Status::Ok;
}

}  // namespace ZR
