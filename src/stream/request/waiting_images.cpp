// Replaces the previews of images with the images themselves, the most prominent first.

#include <algorithm>
#include <limits>

#include "stream/stream_state_impl.h"

namespace ZR::Store {
namespace {

// An instance no larger on screen than this is served well enough by the preview.
constexpr float kPreviewPixels = 64;

struct ImageCandidate {
  StreamedModel* model;
  const ImageEntry* image;
  float priority;
};

// Takes only users whose instance has been sent and whose priority is above 0. With priorities 0,
// 3 and 5, where the last is not yet sent, the one with 3 wins; if none qualifies the result is
// null.
const InstanceStreamEntry* MostProminentUser(const ImageStreamState& state) {
  const InstanceStreamEntry* best = nullptr;
  for (const InstanceStreamEntry* user : state.users) {
    const float toBeat = best != nullptr ? best->bounds.priority : 0;
    if (user->instanceSent && user->bounds.priority > toBeat) best = user;
  }
  return best;
}

// Gives nothing when the view that ranked the bounds is gone or has no matrices. The limit itself
// is excluded: 64 pixels give nothing, 65 give 65.
std::optional<float> SizeOnScreenIfLarge(const RankedBounds& bounds, const StreamViews& views) {
  const auto found = views.ByNumber().find(bounds.viewNumber);
  if (found == views.ByNumber().end() || !found->second.matrices) return std::nullopt;
  const StreamView& view = found->second;
  const float pixels =
      ProjectedRadiusInPixels(view.matrices->view, view.matrices->projection, bounds.sphere.centre,
                              bounds.sphere.radius, view.viewportWidth, view.viewportHeight);
  return pixels > kPreviewPixels ? std::optional(pixels) : std::nullopt;
}

// Nothing for an image that is not worth sending now.
std::optional<float> ImagePriority(const ImageStreamState& state, const StreamViews& views,
                                   const StreamSettings& settings) {
  if (!state.IsWaiting()) return std::nullopt;
  // With no user there is nothing to judge by, so the image goes ahead of all others.
  if (state.users.empty()) return std::numeric_limits<float>::max();
  const InstanceStreamEntry* user = MostProminentUser(state);
  // There are users, but none is both sent and visible, so the image can wait.
  if (user == nullptr) return std::nullopt;
  // These flags lift the size limit, and the instance's own priority then ranks the image instead
  // of its pixels. The flags are the same for a whole ranking, so the two scales don't mix.
  if (settings.HasAny(StreamControlFlags::kStreamCulled | StreamControlFlags::kNoStreamLimit)) {
    return user->bounds.priority;
  }
  return SizeOnScreenIfLarge(user->bounds, views);
}

std::vector<ImageCandidate> RankImages(ModelIndex& models, const StreamViews& views,
                                       const StreamSettings& settings) {
  std::vector<ImageCandidate> candidates;
  for (StreamedModel& model : models.All()) {
    for (const auto& [key, state] : model.sent.images) {
      // A file has to hold every image in the end.
      const std::optional<float> priority = ImagePriority(state, views, settings);
      // In synchronous mode an image without a priority is kept with 0, and so comes after those
      // that have a positive one.
      if (state.fullSent || (!priority && !settings.IsSynchronous())) continue;
      if (const ImageEntry* image = model.Tables().images.Find(key)) {
        candidates.push_back({&model, image, priority.value_or(0)});
      }
    }
  }
  // Stable, so that images of equal priority stay in the order of the models and their tables.
  std::ranges::stable_sort(candidates, std::greater(), &ImageCandidate::priority);
  return candidates;
}

}  // namespace

// Returns false once the streamer refuses, which makes StreamByPriority skip the idle work that
// follows.
bool StreamStateImpl::StreamWaitingImages(uint64_t budget) {
  // Spares the walk over every sent image of every model.
  if (emitter_.ImagesWaiting() == 0) return true;
  for (const ImageCandidate& candidate : RankImages(models_, views_, settings_)) {
    emitter_.StreamImage(*candidate.model, *candidate.image, /*preview=*/false);
    if (output_.HoldsHalfAChunk()) output_.Flush();
    if (!output_.Accepting()) return false;
    // Tested after an image has gone out, so one large image may overrun the budget. The rest stay
    // waiting, and are ranked anew next time.
    if (emitter_.ImagesWaiting() == 0 || output_.BytesWritten() > budget) break;
  }
  return output_.Flush();
}

}  // namespace ZR::Store
