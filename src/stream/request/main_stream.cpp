// The Digest and Stream requests: everything, in order of importance, as far as the budget goes.

#include <fmt/core.h>

#include "stream/request/key_info.h"
#include "stream/stream_state_impl.h"

namespace ZR::Store {
namespace {

constexpr uint64_t kRequestBudget = 256 << 10;

}  // namespace

// The steps that return a bool return false when the streamer's refusal ends the request.
void StreamStateImpl::StreamByPriority(const StreamRequest& request) {
  if (settings_.HasAny(StreamControlFlags::kStreamSetupOnly)) return;
  const bool limited = !settings_.HasAny(StreamControlFlags::kNoStreamLimit);
  const bool withMeshData = request.kind == RequestKind::Stream;
  const uint64_t budget = limited ? kRequestBudget : kNoBudget;

  if (!StreamPriorityKeyedData(budget / 2)) return;

  const bool viewChanged = views_.UpdateViewFromRequest(request);
  if (viewChanged) mainQueue_.instances.Clear();
  RefillMainQueue(withMeshData);

  const bool stale = std::exchange(stalePreviews_.instances, false) || viewChanged ||
                     (previews_ && previews_->HasChanged());
  PreviewNextInstances(
      mainQueue_.instances,
      stale && settings_.HasAny(StreamControlFlags::kStreamInstanceBoundingPreviews));
  const bool interrupted = StreamNextInstances(mainQueue_.instances, budget, withMeshData);
  ReportPreviews();
  if (interrupted || !output_.Flush()) return;

  // The rest is for a request that the instances have left half empty.
  const uint64_t idleBudget = limited ? budget / 2 : budget;
  if (attaches_.HasChangedKeys() || output_.BytesWritten() > idleBudget) return;
  if (StreamWaitingImages(idleBudget) && StreamIdleKeyedData(idleBudget)) {
    StreamIdleGroups(idleBudget);
  }
}

bool StreamStateImpl::StreamPriorityKeyedData(uint64_t budget) {
  for (AttachKeyState* key : attaches_.ChangedKeys()) {
    if (!output_.Accepting()) return false;
    emitter_.StreamKeyedData(key->keyedData, budget);
    if (!key->keyedData.empty() || key->outstanding != 0) continue;
    WritePriorityDataDone(*key);
    attaches_.CloseKey(key->attachKey);
  }
  return true;
}

void StreamStateImpl::WritePriorityDataDone(const AttachKeyState& key) {
  const bool synchronous = settings_.IsSynchronous();
  if (key.requestId != 0) {
    WriteIdListRecord(output_.Records(), kRootStreamIndex, {&key.attachKey, synchronous ? 0u : 1u},
                      EntityKindCode::Include | EntityKindCode::OfAttachKey, key.requestId);
  }
  if (synchronous) {
    WriteText(key.attachKey, "<PRIORITY_KEYED_DATA_SENT>");
  } else {
    WriteText(key.attachKey,
              fmt::format("<PRIORITY_KEYED_DATA_SENT count=\"{}\">",
                          GetKeyInfo(EntityKindCode::Instance | EntityKindCode::Counted,
                                     scene_.ModelsOf(key.attachKey))
                              .front()));
  }
}

void StreamStateImpl::RefillMainQueue(bool withMeshData) {
  // What a digest has left, such as the culled instances, would hold up the mesh data of all that
  // it has sent.
  const bool followsDigest = std::exchange(mainQueue_.lastServedDigest, !withMeshData);
  if (!mainQueue_.instances.Empty() && !(followsDigest && withMeshData)) return;

  const bool onDemand = settings_.HasAny(StreamControlFlags::kStreamInstancesOnDemand);
  const auto entries = scene_.EntriesWhere([=](const InstanceStreamEntry& entry) {
    return entry.HasWorkLeft(withMeshData) && (entry.wanted || !onDemand);
  });
  UpdateView(entries, mainQueue_.instances, /*addBoost=*/false);
}

bool StreamStateImpl::StreamIdleKeyedData(uint64_t budget) {
  if (idleWork_.keyedData.empty() ||
      !settings_.HasAny(StreamControlFlags::kStreamKeyedDataOnIdle) ||
      output_.BytesWritten() >= budget) {
    return true;
  }
  emitter_.StreamKeyedData(idleWork_.keyedData, budget - output_.BytesWritten());
  return output_.Flush();
}

// Groups are long lists of similar numbers, so they are worth zstd whatever the flags say.
void StreamStateImpl::StreamIdleGroups(uint64_t budget) {
  if (idleWork_.groups.empty() || output_.BytesWritten() > budget) return;
  do {
    const auto [model, key] = idleWork_.groups.back();
    idleWork_.groups.pop_back();
    emitter_.StreamGroup(*model, key);
    if (output_.IsFull() && !output_.Flush(CompressionMethod::Zstd)) return;
  } while (!idleWork_.groups.empty() && output_.BytesWritten() <= budget);
  if (output_.HoldsHalfAChunk()) output_.Flush(CompressionMethod::Zstd);
}

}  // namespace ZR::Store
