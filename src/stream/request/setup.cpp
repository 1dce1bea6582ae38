// The steps by which a request takes up what has happened since the last one.

#include "base/report.h"
#include "store/records/record_writers.h"
#include "stream/stream_state_impl.h"

namespace ZR::Store {

// The order matters: a reset comes before anything is sent, attaches and detaches before the scene
// is measured, and the scene before the queries and previews that rely on it.
void StreamStateImpl::RunSetupSteps() {
  attacher_.RethrowLostFailure();
  // Clears said_ as well, so after a reset the version record below goes out again.
  if (!pending_.resetIds.empty()) Reset();
  if (!std::exchange(said_.version, true)) {
    output_.Records().Append(StreamVersionRecord{});
    Report(sink_, "Stream init.");
  }
  // In synchronous mode, or without a worker, the pending attaches are done here on the calling
  // thread.
  if (settings_.IsSynchronous() || !worker_) attacher_.ProcessPendingModels();
  SendAttachResults();
  // The ids are kept so that RecomputeScene can confirm the detaches ahead of the new scene
  // bounds.
  const std::vector<uint32_t> detachRequestIds = ServeDetaches();
  ApplyInstancesWanted();

  const bool modelsChanged = std::exchange(pending_.modelsChanged, false);
  if (modelsChanged) RecomputeScene(detachRequestIds);
  for (const uint32_t id : std::exchange(pending_.boundingsIds, {})) {
    WriteAckRecord(output_.Records(), AckKinds::kBoundings, id, /*complete=*/true);
  }

  // The exchange comes first so that the flag is used up even when changed models alone would
  // cancel the queries.
  if (std::exchange(pending_.cancelQueries, false) || modelsChanged)
    queries_.CancelQueries(output_.Records());
  queries_.Serve(output_.Records());

  const bool requeue = std::exchange(pending_.requeue, false) || modelsChanged;
  // An empty queue is what makes RefillMainQueue rank the instances again.
  if (requeue) mainQueue_.instances.Clear();
  if (modelsChanged) pending_.keepModelPreviews = false;
  SetUpPreviews(requeue);
}

void StreamStateImpl::Reset() {
  // What points at entries goes before the scene, and what points at models before the index.
  DropPreviews();
  queries_.CancelQueries(output_.Records());
  mainQueue_ = {};
  meshBudget_.Clear();
  idleWork_ = {};
  attaches_ = {};
  emitter_.Clear();
  scene_ = {};
  models_.Clear();

  views_.Reset();
  viewUpdate_ = 0;
  ejectionViewUpdate_ = 0;
  cutoff_ = kNoCutoff;
  statistics_ = {};
  said_ = {};

  for (const uint32_t id : std::exchange(pending_.resetIds, {})) {
    WriteAckRecord(output_.Records(), AckKinds::kReset, id, /*complete=*/true);
  }
  // Queued last, since the clearing above would otherwise wipe out the new models.
  for (const AttachOrder& order : std::exchange(pending_.attachesAfterReset, {})) {
    QueueModelAttach(order);
  }
}

// No value means that no wish was made. Has to run before pending_.requeue is read, as it may set
// it. Without kStreamInstancesOnDemand the queue ignores `wanted`, so ranking anew would gain
// nothing.
void StreamStateImpl::ApplyInstancesWanted() {
  const std::optional<bool> wanted = std::exchange(pending_.instancesWanted, std::nullopt);
  if (!wanted) return;
  for (auto& [key, placement] : scene_.Placements()) {
    for (InstanceStreamEntry& entry : placement.entries) entry.wanted = *wanted;
  }
  if (settings_.HasAny(StreamControlFlags::kStreamInstancesOnDemand)) pending_.requeue = true;
}

void StreamStateImpl::RecomputeScene(std::span<const uint32_t> detachRequestIds) {
  // The bounds may shrink only once a first measurement has been sent to the viewer.
  const bool changed = scene_.Measure(/*mayShrink=*/said_.measuredSceneBounds);
  for (const uint32_t id : detachRequestIds) {
    WriteIdKindRecord(output_.Records(), id, static_cast<uint32_t>(EntityKindCode::Include));
  }
  if (changed) {
    WriteSceneBoundsRecord();
    said_.measuredSceneBounds = true;
  }
}

void StreamStateImpl::WriteSceneBoundsRecord() {
  output_.RecordsOf(models_.Main().streamIndex)
      .Append(SceneBoundsRecord{.box = scene_.Bounds(), .sizeKiB = scene_.SizeKiB()});
}

}  // namespace ZR::Store
