// When the bounding previews are built, sent and dropped.

#include "base/report.h"
#include "base/scope_exit.h"
#include "stream/stream_state_impl.h"

namespace ZR::Store {

using namespace StreamControlFlags;

// The last of the setup steps. `requeue` says that the instances will be ranked anew.
void StreamStateImpl::SetUpPreviews(bool requeue) {
  // Both are taken before the early return, so that a change made while previews are off is not
  // acted on in a later request.
  const uint32_t switched = std::exchange(pending_.switchedFlags, 0);
  const bool keepModelPreviews = std::exchange(pending_.keepModelPreviews, false);
  if (!settings_.HasAny(kStreamModelBoundingPreviews | kStreamInstanceBoundingPreviews |
                        kStreamEjectedBoundingPreviews)) {
    DropPreviews();
    return;
  }
  if (!previews_) previews_.emplace();

  if (!settings_.HasAny(kStreamInstanceBoundingPreviews)) previews_->instances.Clear();
  // Only marked here, because instance previews are built from the main queue, which is not
  // refilled yet. StreamByPriority takes this mark, and ReportPreviews takes the one for ejected
  // previews once the instances have been sent.
  stalePreviews_.instances |= requeue || (switched & kStreamInstanceBoundingPreviews) != 0;
  if (!settings_.HasAny(kStreamEjectedBoundingPreviews)) previews_->ejected.Clear();
  stalePreviews_.ejected |= requeue || (switched & kStreamEjectedBoundingPreviews) != 0;

  if (!settings_.HasAny(kStreamModelBoundingPreviews)) {
    // Model previews need only the scene, so they can be rebuilt at once, unless the requeue came
    // with a wish to keep them.
    previews_->models.Clear();
  } else if ((switched & kStreamModelBoundingPreviews) != 0 || (requeue && !keepModelPreviews)) {
    const Stopwatch stopwatch;
    const size_t count = previews_->BuildModelPreviews(
        scene_, settings_.HasAny(kStreamOnlyInterestingBoundingPreviews));
    Report(sink_, "Updated {} bounding previews in {} ms", count, stopwatch.Milliseconds());
  }
}

// While their flag is set the model previews stay with the viewer, since new ones follow.
void StreamStateImpl::DropPreviews() {
  if (!previews_) return;
  // The reset waits for the end of the scope because SyncPreviews still writes the removals
  // through previews_. It also happens if that write throws.
  const ScopeExit drop([this] { previews_.reset(); });
  if (!settings_.HasAny(kStreamModelBoundingPreviews)) previews_->models.Clear();
  previews_->instances.Clear();
  previews_->ejected.Clear();
  SyncPreviews();
}

void StreamStateImpl::PreviewNextInstances(const InstanceQueue& queue, bool rebuild) {
  if (!previews_) return;
  // Without a rebuild the sync still runs, and carries what SetUpPreviews has built or cleared.
  if (rebuild) previews_->BuildInstancePreviews(queue);
  SyncPreviews();
}

void StreamStateImpl::ReportPreviews() {
  // Taken even when there are no previews, so that an old change does not set off a build later.
  const bool waitingChanged = meshBudget_.TakeWaitingChanged();
  if (!previews_) return;
  // The exchange stands first so that the mark is cleared whatever the other conditions say.
  if ((std::exchange(stalePreviews_.ejected, false) || waitingChanged) &&
      settings_.HasAny(kStreamEjectedBoundingPreviews)) {
    previews_->BuildEjectedPreviews(scene_);
  }
  SyncPreviews();
}

// Needs previews_ to be set; the callers check that. Counts its bytes by how much the record
// buffer grows.
void StreamStateImpl::SyncPreviews() {
  ByteWriter& out = output_.Records();
  const size_t before = out.Size();
  previews_->Sync(out);
  statistics_.previewBytes += out.Size() - before;
}

}  // namespace ZR::Store
