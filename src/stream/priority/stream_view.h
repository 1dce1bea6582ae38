#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "stream/priority/view_math.h"
#include "zr/base/vec3.h"
#include "zr/store/scene.h"
#include "zr/store/stream_request.h"

namespace ZR::Store {

// One of the viewer's views, as the latest request for it described it.
struct StreamView {
  struct Matrices {
    ViewMatrix view;
    ViewMatrix projection;
  };

  StreamCamera camera;
  bool hasProjection = false;        // Until it has, the camera's projection means nothing.
  std::optional<Matrices> matrices;  // Only a view with matrices counts towards the priorities.
  double viewportWidth = 0;
  double viewportHeight = 0;

  // What a camera is compared with, to tell whether it has zoomed in or turned.
  double lastWidth = 0;
  std::optional<Vec3d> direction;
};

// The views of a stream, by view number.
class StreamViews {
 public:
  // Stores the request's viewport and camera. True when that changed the view's matrices.
  bool UpdateViewFromRequest(const StreamRequest& request);

  // Gives view 0 a model's own camera. It has no effect on priorities before a request brings a
  // camera, which may then leave the projection unsaid.
  void StartFrom(const ViewCamera& camera);

  // Keeps the cameras, but takes the next direction of each for a new one.
  void Reset();

  // Counts the changes that are large enough to look again at the meshes that were ejected.
  uint32_t Generation() const { return generation_; }

  const std::map<uint32_t, StreamView>& ByNumber() const { return views_; }

 private:
  void CountLargeChanges(StreamView& view);

  std::map<uint32_t, StreamView> views_;
  uint32_t generation_ = 0;
};

}  // namespace ZR::Store
