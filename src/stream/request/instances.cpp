// Ranks instances into a queue, and sends them from it.

#include "stream/stream_state_impl.h"

namespace ZR::Store {

// Runs on every refill of a queue, and again from EjectMeshes when that needs all entries ranked,
// so the time is added up rather than assigned. Both the statistics and the ranking use the
// current viewUpdate_, which this method leaves as it is.
Ranking StreamStateImpl::RankEntries(std::span<InstanceStreamEntry* const> entries) {
  const Stopwatch stopwatch;
  const Ranking ranking =
      RankInstances(entries, views_,
                    {.streamCulled = settings_.HasAny(StreamControlFlags::kStreamCulled),
                     .cutoffScale = settings_.cutoffScale,
                     .viewUpdate = viewUpdate_});
  statistics_.request.viewUpdateMilliseconds += stopwatch.Milliseconds();
  return ranking;
}

// Begins a new view update, and replaces the queue's contents with the entries.
void StreamStateImpl::UpdateView(std::span<InstanceStreamEntry* const> entries,
                                 InstanceQueue& queue, bool addBoost) {
  // The counter has to move before RankEntries passes it on. StreamMeshLevels stamps the same
  // number into lastUse, and EjectMeshes compares it to see whether its own ranking is out of
  // date. A cutoff found under the old ranking means nothing under the new one, so it goes too.
  ++viewUpdate_;
  cutoff_ = kNoCutoff;
  FillQueue(queue, entries, RankEntries(entries), addBoost);
}

// True when the streamer or the budget has stopped it; false when the queue has nothing left that
// may be sent.
bool StreamStateImpl::StreamNextInstances(InstanceQueue& queue, uint64_t budget,
                                          bool withMeshData) {
  while (!queue.Empty()) {
    const float priority = queue.Peek().priority;
    // Written as a negation so that a NaN priority counts as culled as well. The entry has only
    // been peeked at, so returning here leaves it in the queue.
    const bool culled = !(priority > 0);
    if (culled && !settings_.HasAny(StreamControlFlags::kStreamCulled)) return false;
    // EjectMeshes raises the cutoff when the mesh budget is tight. With a cutoff of 5, an entry of
    // priority 4 ends the loop and stays queued.
    if (priority < cutoff_) return false;
    StreamEntry(queue.Pop(), queue, budget, withMeshData);
    if (!output_.Accepting() || !output_.FlushIfFull()) return true;
    // Tested after the entry has been sent, so a request can go over its budget by what the last
    // entry wrote.
    if (output_.BytesWritten() > budget) return true;
  }
  return false;
}

void StreamStateImpl::StreamEntry(const QueuedInstance& item, InstanceQueue& queue, uint64_t budget,
                                  bool withMeshData) {
  InstanceStreamEntry& entry = *item.entry;
  if (!entry.HasWorkLeft(withMeshData)) return;
  if (!entry.meshSent) {
    StreamedModel& model = *entry.placement->model;
    emitter_.StreamMesh(model, *entry.mesh);
    if (entry.hasSelector) {
      const MeshKey key = entry.instance->mesh;
      emitter_.StreamMeshSelector(model, key, *model.Tables().FindSelector(key));
    }
    entry.meshSent = true;
  }
  if (withMeshData && !entry.levelsDone) StreamMeshData(item, queue, budget);
  // Does not depend on how the mesh data fared: the instance goes out even if its levels were held
  // back or only partly sent.
  if (!entry.instanceSent) emitter_.StreamInstanceRecords(entry);
}

void StreamStateImpl::StreamMeshData(const QueuedInstance& item, InstanceQueue& queue,
                                     uint64_t budget) {
  InstanceStreamEntry& entry = *item.entry;
  StreamedModel& model = *entry.placement->model;
  LevelsResult result = LevelsResult::Complete;
  // With no usable level, the result stays Complete. The entry then counts as done, and the
  // missing record is not repeated on its account.
  if (HasUsableLevel(*entry.progress->mesh)) {
    result = StreamMeshLevels(*entry.progress, budget, item.unseen ? 0 : item.priority);
  } else {
    emitter_.EmitMissing(model.streamIndex, entry.mesh->key.id,
                         EntityKindCode::Mesh | EntityKindCode::NoData);
  }
  entry.levelsDone = result == LevelsResult::Complete;
  if (entry.levelsDone && previews_) previews_->OnInstanceStreamed(entry);
  // Only a partly sent mesh goes back into the queue, to continue where nextLevel stands. One that
  // was held back is not pushed again, since the loop in StreamNextInstances would pop it over and
  // over.
  if (result == LevelsResult::Partial) {
    queue.Push(entry.bounds.priority, {&entry, entry.bounds.priority, item.unseen});
  }
}

}  // namespace ZR::Store
