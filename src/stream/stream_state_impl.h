#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/stopwatch.h"
#include "stream/attach/attach_queue.h"
#include "stream/attach/attach_worker.h"
#include "stream/attach/model_attacher.h"
#include "stream/attach/model_index.h"
#include "stream/emit/entity_emitter.h"
#include "stream/output/stream_output.h"
#include "stream/preview/bounding_previews.h"
#include "stream/priority/instance_priorities.h"
#include "stream/priority/mesh_budget.h"
#include "stream/priority/stream_view.h"
#include "stream/query/queries.h"
#include "stream/scene/scene.h"
#include "stream/stream_settings.h"
#include "stream/stream_statistics.h"
#include "zr/store/stream_state.h"

namespace ZR::Store {

// What the caller has asked for since the last request that went through the setup steps.
struct PendingWork {
  struct Detach {
    uint32_t streamIncludeKey;
    uint32_t requestId;
  };
  struct InstanceMeshLevel {
    uint32_t streamIncludeKey;
    InstanceKey instance;
    uint32_t level;
  };

  std::vector<uint32_t> resetIds;
  std::vector<AttachOrder> attachesAfterReset;
  std::vector<Detach> detaches;
  std::vector<uint32_t> boundingsIds;
  std::vector<InstanceMeshLevel> instanceMeshLevels;
  std::optional<bool> instancesWanted;
  bool meshLevelChanged = false;
  bool modelsChanged = false;
  bool requeue = false;
  bool keepModelPreviews = false;
  bool cancelQueries = false;
  bool idleMarker = false;
  uint32_t switchedFlags = 0;  // The control flags that have changed.
};

// The state behind a StreamState. This file has its parts and the order of a request's steps; the
// steps are in request/, a file for each subject.
class StreamStateImpl {
 public:
  StreamStateImpl(const Model& model, uint32_t controlFlags);

  // See StreamState.
  void Stream(Streamer& streamer, const StreamRequest& request);
  void SetControlFlags(uint32_t flags);
  void SetStreamCutoffScale(float scale);
  void SetLimitMiB(uint32_t limit);
  void SetMeshLevel(uint32_t level);
  void QueueModelAttach(const AttachOrder& order);
  void RequestReset(uint32_t requestId);
  void SetElementKindSwitches(uint32_t kinds);
  PendingWork& Pending() { return pending_; }
  Queries& GetQueries() { return queries_; }

 private:
  // What a stream says once, or until something changes.
  struct Said {
    bool version = false;
    bool views = false;
    bool firstSceneBounds = false;     // Those of the models' stored boxes.
    bool measuredSceneBounds = false;  // Those of the entries.
    bool idle = false;
  };

  // What is left for when the instances are done. Both lists are sent from the back.
  struct IdleWork {
    std::vector<PendingKeyedData> keyedData;
    std::vector<std::pair<StreamedModel*, GroupKey>> groups;
  };

  // The instances that Digest and Stream requests work through, from one request to the next.
  struct MainQueue {
    InstanceQueue instances;
    bool lastServedDigest = false;
  };

  // The entries whose selectors have chosen anew, and the choices that the viewer must hear of.
  struct MeshLevelChanges {
    bool anyEntryChanged = false;
    std::vector<InstanceStreamEntry*> streamedEntries;
    std::map<std::pair<uint32_t, MeshKey>, uint32_t> choices;  // By stream index and selector.
  };

  // The previews that have to be built anew before they are next sent.
  struct StalePreviews {
    bool instances = false;
    bool ejected = false;
  };

  enum class LevelsResult { Complete, Partial, HeldBack };

  static constexpr float kNoCutoff = -1;

  // Keeps the worker out. A request holds the lock throughout, so inside one this does nothing.
  std::unique_lock<TurnTakingMutex> Lock();

  // --- request/request.cpp ---
  void RunRequest(const StreamRequest& request);
  void Dispatch(const StreamRequest& request);
  void FinishRequest(const StreamRequest& request, uint64_t fileOpensBefore,
                     const Stopwatch& stopwatch);
  StreamStatus SettleStatus(const StreamRequest& request);
  void LogStatistics(const StreamRequest& request, StreamStatus status, uint64_t fileOpens,
                     uint32_t milliseconds);
  void WriteText(uint32_t id, std::string_view text, size_t room = 1024);

  // --- request/setup.cpp ---
  void RunSetupSteps();
  void Reset();
  void ApplyInstancesWanted();
  void RecomputeScene(std::span<const uint32_t> detachRequestIds);
  void WriteSceneBoundsRecord();

  // --- request/attach_results.cpp ---
  void SendAttachResults();
  void ReportMissingModel(const AttachRequest& attach);
  void FinishAttachEntry(const AttachRequest& attach);
  void SendPlacement(const AttachRequest& attach);
  void EmitIncludeRecord(const Placement& placement, bool hidden);
  void StreamBoundingTree(AttachKeyState& key, Placement& placement);
  void QueueIdleWork(AttachKeyState& key, StreamedModel& model);

  // --- request/detach.cpp ---
  std::vector<uint32_t> ServeDetaches();
  void RemovePlacements(std::span<Placement* const> placements);
  void DetachModel(StreamedModel& model);

  // --- request/mesh_levels.cpp ---
  void ServeMeshLevelChanges();
  void ApplyMeshLevel(InstanceStreamEntry& entry, uint32_t level, MeshLevelChanges& changes);
  LevelsResult StreamMeshLevels(MeshLevelProgress& progress, uint64_t budget, float priority);
  bool AdmitMesh(MeshLevelProgress& progress, float priority);
  void EjectMeshes(const MeshLevelProgress& wanted, float priority);

  // --- request/instances.cpp ---
  Ranking RankEntries(std::span<InstanceStreamEntry* const> entries);
  void UpdateView(std::span<InstanceStreamEntry* const> entries, InstanceQueue& queue,
                  bool addBoost);
  bool StreamNextInstances(InstanceQueue& queue, uint64_t budget, bool withMeshData);
  void StreamEntry(const QueuedInstance& item, InstanceQueue& queue, uint64_t budget,
                   bool withMeshData);
  void StreamMeshData(const QueuedInstance& item, InstanceQueue& queue, uint64_t budget);

  // --- request/main_stream.cpp ---
  void StreamByPriority(const StreamRequest& request);
  bool StreamPriorityKeyedData(uint64_t budget);
  void WritePriorityDataDone(const AttachKeyState& key);
  void RefillMainQueue(bool withMeshData);
  bool StreamIdleKeyedData(uint64_t budget);
  void StreamIdleGroups(uint64_t budget);

  // --- request/waiting_images.cpp ---
  bool StreamWaitingImages(uint64_t budget);

  // --- request/by_id.cpp ---
  const std::vector<IdPair>* ListOf(const StreamRequest& request) const;
  StreamedModel* FindModelOrReport(uint32_t streamIndex);
  void StreamById(const StreamRequest& request);
  template <typename Key>
  void StreamEach(std::span<const IdPair> ids, void (EntityEmitter::*stream)(StreamedModel&, Key));
  void StreamMeshesById(std::span<const IdPair> ids);
  const MeshEntry* ChooseMesh(StreamedModel& model, MeshKey key);
  void StreamImagesById(std::span<const IdPair> ids, bool previewsOnly);
  void StreamKeyedDataById(std::span<const IdPair> ids);
  void StreamInstancesById(const StreamRequest& request);
  std::vector<InstanceStreamEntry*> FindEntries(std::span<const IdPair> ids, bool withMeshData);

  // --- request/answers.cpp ---
  void AnswerKeyInfo(const StreamRequest& request);
  void AnswerBounds(const StreamRequest& request);

  // --- request/previews.cpp ---
  void SetUpPreviews(bool requeue);
  void DropPreviews();
  void PreviewNextInstances(const InstanceQueue& queue, bool rebuild);
  void ReportPreviews();
  void SyncPreviews();

  std::shared_ptr<CacheImpl> cache_;
  Model model_;
  MessageSink* sink_;

  StreamSettings settings_;
  PendingWork pending_;  // Only the caller's thread touches this.
  StreamStatistics statistics_;
  Said said_;

  ModelIndex models_{*cache_};
  Scene scene_;
  AttachQueue attaches_;
  ModelAttacher attacher_{*cache_, models_, attaches_, scene_, settings_};

  StreamOutput output_;
  EntityEmitter emitter_{output_, models_, scene_, settings_, statistics_};
  IdleWork idleWork_;

  StreamViews views_;
  MainQueue mainQueue_;
  MeshBudget meshBudget_;
  uint32_t viewUpdate_ = 0;          // Counts the times that a queue was filled.
  uint32_t ejectionViewUpdate_ = 0;  // Its value when all entries were last ranked for ejection.
  float cutoff_ = kNoCutoff;         // Below this priority there is no room for a mesh.
  bool waitingForWorker_ = false;    // The last request found nothing to do but wait for attaches.

  std::optional<BoundingPreviews> previews_;  // While a control flag asks for any.
  StalePreviews stalePreviews_;
  Queries queries_{scene_, settings_, statistics_};  // Only the caller's thread touches this.

  // The worker and the caller share the cache, the models, the sink and most of the above. The
  // worker comes last, so that it has ended before any of that goes.
  TurnTakingMutex mutex_;
  std::optional<AttachWorker> worker_;
};

}  // namespace ZR::Store
