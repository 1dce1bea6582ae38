/*
 * Keeps a camera and its matrices for each numbered view, and notices when they change. A
 * request's camera goes through TakeCamera and CountLargeChanges before any matrices are built,
 * and a view whose projection is still unknown gets none. All views share one generation counter,
 * so a large change in one of them advances it for all.
 */
#include "stream/priority/stream_view.h"

#include <algorithm>
#include <cmath>

namespace ZR::Store {
namespace {

constexpr double kDefaultAspect = 0.5625;
constexpr float kLargeTurn = 0.17453f;  // Ten degrees.

// Widens the camera's window on one axis, until it has the shape of the viewport.
ViewMatrix BuildProjectionMatrix(const StreamCamera& camera, double viewportAspect) {
  if (camera.width <= 0 || camera.height <= 0) return kIdentityViewMatrix;
  double fitX = 1;
  double fitY = 1;
  if (camera.projection != StreamProjection::OrthographicStretched) {
    const double aspect = viewportAspect > 0 ? viewportAspect : kDefaultAspect;
    const double windowAspect = camera.height / camera.width;
    // Aspects are height over width. A window 4 wide and 1 high in a viewport of aspect 0.5 gets a
    // `fitY` of 0.25 / 0.5 = 0.5, which doubles the visible height and makes the window 4 by 2.
    if (windowAspect < aspect) {
      fitY = windowAspect / aspect;
    } else {
      fitX = aspect / windowAspect;
    }
  }
  const auto x = static_cast<float>(2 * fitX / camera.width);
  const auto y = static_cast<float>(2 * fitY / camera.height);
  // clang-format off
  if (camera.projection == StreamProjection::Perspective) {
    // Points are row vectors and the camera looks down negative z, so w is the depth. Clip z is
    // the depth less 0.02, which puts the near plane at a depth of 0.01 and leaves no far limit.
    return {x, 0,      0,  0,
            0, y,      0,  0,
            0, 0,     -1, -1,
            0, 0, -0.02f,  0};
  }
  return {x, 0,      0, 0,
          0, y,      0, 0,
          0, 0, -0.01f, 0,
          0, 0, -0.01f, 1};
  // clang-format on
}

void TakeCamera(StreamView& view, const StreamCamera& camera) {
  const StreamProjection previous = view.camera.projection;
  view.camera = camera;
  // Relies on the enum's order: a value past OrthographicStretched leaves the projection unsaid,
  // and the view keeps the one it had.
  if (camera.projection <= StreamProjection::OrthographicStretched) {
    view.hasProjection = true;
  } else {
    view.camera.projection = previous;
  }
}

}  // namespace

bool StreamViews::UpdateViewFromRequest(const StreamRequest& request) {
  StreamView& view = views_[request.viewNumber];
  view.viewportWidth = std::max(1.0, request.viewportWidth);
  view.viewportHeight = std::max(1.0, request.viewportHeight);
  if (!request.camera) return false;

  TakeCamera(view, *request.camera);
  CountLargeChanges(view);
  if (!view.hasProjection) {
    // With 0 here, the width of the next camera won't be taken for a zoom in.
    view.lastWidth = 0;
    return false;
  }

  const StreamCamera& camera = view.camera;
  const StreamView::Matrices matrices{
      .view = BuildLookAtMatrix(LoadVec3(camera.position.data()), LoadVec3(camera.target.data()),
                                LoadVec3(camera.up.data())),
      .projection = BuildProjectionMatrix(camera, request.viewportAspect)};
  // The comparison is with the matrices last stored, which stay in place when nearly equal, so
  // small movements add up until they count.
  if (view.matrices && MatricesNearlyEqual(matrices.view, view.matrices->view) &&
      MatricesNearlyEqual(matrices.projection, view.matrices->projection)) {
    return false;
  }
  view.matrices = matrices;
  return true;
}

void StreamViews::CountLargeChanges(StreamView& view) {
  const StreamCamera& camera = view.camera;
  if (camera.width < view.lastWidth) ++generation_;
  view.lastWidth = camera.width;

  const Vec3d direction =
      Normalized(LoadVec3(camera.position.data()) - LoadVec3(camera.target.data()));
  // The direction is replaced only after a large turn, so slow turns add up: with steps of 3
  // degrees, the fourth counts. If rounding takes the dot product above 1, acos gives NaN, which
  // compares as no turn.
  if (!view.direction ||
      std::acos(static_cast<float>(Dot(direction, *view.direction))) > kLargeTurn) {
    view.direction = direction;
    ++generation_;
  }
}

void StreamViews::StartFrom(const ViewCamera& camera) {
  StreamView& view = views_[0];
  view.hasProjection = camera.projection != Projection::None;
  view.camera = {.projection = camera.projection == Projection::Perspective
                                   ? StreamProjection::Perspective
                                   : StreamProjection::Orthographic,
                 .position = camera.position,
                 .target = camera.target,
                 .up = camera.up,
                 .width = camera.width,
                 .height = camera.height};
}

void StreamViews::Reset() {
  // Without a direction the next camera counts as a turn and advances the generation. The matrices
  // stay, so an unchanged camera still reports no change.
  for (auto& [number, view] : views_) view.direction.reset();
  generation_ = 0;
}

}  // namespace ZR::Store
