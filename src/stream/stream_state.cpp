/*
 * Implements the public StreamState as a thin layer over StreamStateImpl. Most setters store a
 * value under the lock and, if it has changed, leave a mark in the pending state. Requests are
 * queued in the pending state or handed to the queries. A reset empties the pending state, so the
 * order of calls matters: what was pending before it is lost, and attaches that follow it are held
 * apart.
 */
#include "zr/store/stream_state.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/report.h"
#include "store/cache_impl.h"
#include "stream/stream_state_impl.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// The constructor calls this from its initialiser list, so a model without a cache throws before
// any StreamStateImpl exists.
std::shared_ptr<CacheImpl> CacheOf(const Model& model) {
  std::shared_ptr<CacheImpl> cache = model.Impl().GetCache();
  if (!cache) throw Exception("Used an invalid Cache");
  return cache;
}

// The text starts with a space because the report's format has none after its colon. StreamCulled
// and NoStreamLimit together give " StreamCulled, NoStreamLimit". A bit without a row in the table
// adds nothing.
std::string DescribeControlFlags(uint32_t flags) {
  using namespace StreamControlFlags;
  static constexpr std::array<std::pair<uint32_t, const char*>, 10> kNames{{
      {kStreamCulled, "StreamCulled"},
      {kStreamKeyedDataOnIdle, "StreamKeyedDataOnIdle"},
      {kNoStreamLimit, "NoStreamLimit"},
      {kStreamInstancesOnDemand, "StreamInstancesOnDemand"},
      {kAggressiveCompression, "AggressiveCompression"},
      {kStreamModelBoundingPreviews, "StreamModelBoundingPreviews"},
      {kStreamInstanceBoundingPreviews, "StreamInstanceBoundingPreviews"},
      {kStreamOnlyInterestingBoundingPreviews, "StreamOnlyInterestingBoundingPreviews"},
      {kStreamEjectedBoundingPreviews, "StreamEjectedBoundingPreviews"},
      {kStreamSetupOnly, "StreamSetupOnly"},
  }};
  if (flags == 0) return " Default";
  std::string text;
  for (const auto& [flag, name] : kNames) {
    if ((flags & flag) != 0) text.append(text.empty() ? " " : ", ").append(name);
  }
  return text;
}

}  // namespace

StreamStateImpl::StreamStateImpl(const Model& model, uint32_t controlFlags)
    : cache_(CacheOf(model)), model_(model), sink_(model.Impl().Sink()) {
  // The flags come first, since the choice of a worker below depends on them. The worker starts
  // last, once the first model has been attached on the calling thread.
  SetControlFlags(controlFlags);
  attacher_.AttachFirstModel(model);
  if (!settings_.IsSynchronous()) worker_.emplace(attacher_, mutex_);
}

// While the output is open, the returned lock is empty and owns no mutex, so a setter called then
// goes on without waiting.
std::unique_lock<TurnTakingMutex> StreamStateImpl::Lock() {
  return output_.IsOpen() ? std::unique_lock<TurnTakingMutex>() : std::unique_lock(mutex_);
}

void StreamStateImpl::SetControlFlags(uint32_t flags) {
  using namespace StreamControlFlags;
  const auto lock = Lock();
  // The exclusive or leaves the bits that differ: going from 0101 to 0110 gives 0011.
  const uint32_t changed = std::exchange(settings_.controlFlags, flags) ^ flags;
  if (changed == 0) return;
  // Changes pile up until the pending state is cleared, so a flag switched on and off again is
  // still marked.
  pending_.switchedFlags |= changed;
  if ((changed & (kStreamCulled | kStreamInstancesOnDemand)) != 0) pending_.requeue = true;
  Report(sink_, "StreamState::SetControlFlags:{}", DescribeControlFlags(flags));
}

void StreamStateImpl::SetStreamCutoffScale(float scale) {
  constexpr float kLargestScale = 2;
  const auto lock = Lock();
  // Zero, negative values and NaN all fail the comparison and become 0, while 5 becomes 2. Going
  // from 3 to 5 therefore changes nothing and asks for no requeue.
  const float clamped = scale > 0 ? std::min(scale, kLargestScale) : 0;
  if (std::exchange(settings_.cutoffScale, clamped) != clamped) pending_.requeue = true;
  Report(sink_, "StreamState::SetStreamCutoffScale: {:f}", clamped);
}

void StreamStateImpl::SetLimitMiB(uint32_t limit) {
  const auto lock = Lock();
  // The limit is widened before it is multiplied: 4194304 MiB are 4294967296 KiB, one more than 32
  // bits can hold.
  meshBudget_.SetLimitKiB(uint64_t{limit} * 1024);
  Report(sink_, "StreamState::SetLimitMiB: {}", limit);
}

void StreamStateImpl::SetMeshLevel(uint32_t level) {
  const auto lock = Lock();
  if (std::exchange(settings_.meshLevel, level) != level) pending_.meshLevelChanged = true;
  // Levels requested for single instances before this call are dropped, even if the general level
  // stays the same. Requests made afterwards are kept.
  pending_.instanceMeshLevels.clear();
  Report(sink_, "StreamState::SetMeshLevel: {}", level);
}

void StreamStateImpl::SetElementKindSwitches(uint32_t kinds) {
  const auto lock = Lock();
  // Bits outside kAllShown are dropped. Unlike the setters above, this one leaves no pending mark
  // and reports nothing.
  settings_.kindSwitches = kinds & InstanceFlags::kAllShown;
}

void StreamStateImpl::QueueModelAttach(const AttachOrder& order) {
  // Once a reset is pending, an attach must not join the current queue, so it waits in the pending
  // state instead.
  if (!pending_.resetIds.empty()) {
    pending_.attachesAfterReset.push_back(order);
    return;
  }
  const auto lock = Lock();
  // An order for which OpenKey returns nothing is not queued.
  if (auto request = attaches_.OpenKey(order)) attaches_.Push(std::move(*request));
}

void StreamStateImpl::RequestReset(uint32_t requestId) {
  // The new id joins those already waiting, and the next line carries only these over into a fresh
  // pending state. With 7 waiting, a reset 9 leaves 7 and 9. Everything else is discarded,
  // including attaches put aside after reset 7.
  pending_.resetIds.push_back(requestId);
  pending_ = {.resetIds = std::move(pending_.resetIds)};
  queries_.SetTransform(std::nullopt);
  queries_.SetClipPieces({});
}

StreamState::StreamState(const Model& model, uint32_t controlFlags)
    : impl_(std::make_unique<StreamStateImpl>(model, controlFlags)) {}

// Defined here because unique_ptr needs the complete StreamStateImpl to destroy it.
StreamState::~StreamState() = default;

void StreamState::Stream(Streamer& streamer, const StreamRequest& request) {
  impl_->Stream(streamer, request);
}

void StreamState::SetControlFlags(uint32_t flags) { impl_->SetControlFlags(flags); }
void StreamState::SetStreamCutoffScale(float scale) { impl_->SetStreamCutoffScale(scale); }
void StreamState::SetLimitMiB(uint32_t limit) { impl_->SetLimitMiB(limit); }
void StreamState::SetMeshLevel(uint32_t level) { impl_->SetMeshLevel(level); }

void StreamState::RequestInstanceMeshLevel(uint32_t streamIncludeKey, InstanceKey instance,
                                           uint32_t level) {
  // This is only queued, so a later SetMeshLevel or RequestReset discards it.
  impl_->Pending().instanceMeshLevels.push_back({streamIncludeKey, instance, level});
}

void StreamState::SetInstancesWanted(bool wanted) { impl_->Pending().instancesWanted = wanted; }

void StreamState::SetElementKindSwitches(uint32_t kinds) { impl_->SetElementKindSwitches(kinds); }

void StreamState::QueueModelAttach(uint32_t attachKey, std::string_view name,
                                   const Matrix3x4& transform, double scale, bool hidden,
                                   uint32_t requestId) {
  // The name is copied into the order, so the caller's characters need not outlive this call.
  impl_->QueueModelAttach({attachKey, std::string(name), transform, scale, hidden, requestId});
}

void StreamState::RequestDetach(uint32_t streamIncludeKey, uint32_t requestId) {
  // A reset requested before this is carried out drops the detach along with its request id.
  impl_->Pending().detaches.push_back({streamIncludeKey, requestId});
}

void StreamState::RequestReset(uint32_t requestId) { impl_->RequestReset(requestId); }

void StreamState::QueueConvexQuery(ConvexQuery query) {
  impl_->GetQueries().Queue(std::move(query));
}
void StreamState::QueuePickQuery(const PickQuery& query) { impl_->GetQueries().Queue(query); }
void StreamState::QueueSphereQuery(const SphereQuery& query) { impl_->GetQueries().Queue(query); }
void StreamState::QueueMeshQuery(const MeshQuery& query) { impl_->GetQueries().Queue(query); }

void StreamState::QueueQueryRelease(uint32_t requestId, uint32_t handle) {
  impl_->GetQueries().QueueRelease(requestId, handle);
}

// This only sets a mark, and repeated calls amount to one.
void StreamState::CancelQueries() { impl_->Pending().cancelQueries = true; }

void StreamState::SetQueryTransform(std::optional<QueryTransform> transform) {
  impl_->GetQueries().SetTransform(std::move(transform));
}

void StreamState::SetClipPieces(std::vector<ClipPiece> pieces) {
  impl_->GetQueries().SetClipPieces(std::move(pieces));
}

void StreamState::RequestBoundings(uint32_t requestId) {
  impl_->Pending().boundingsIds.push_back(requestId);
}

void StreamState::MarkModelsChanged() { impl_->Pending().modelsChanged = true; }

// The last call decides about the previews. A requeue marked by SetControlFlags or
// SetStreamCutoffScale leaves that choice as it is.
void StreamState::RequestRequeue(bool keepModelPreviews) {
  impl_->Pending().requeue = true;
  impl_->Pending().keepModelPreviews = keepModelPreviews;
}

void StreamState::ArmIdleMarker() { impl_->Pending().idleMarker = true; }

}  // namespace ZR::Store
