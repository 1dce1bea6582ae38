// The frame of every request: its checks, the choice of its work, and its end.

#include <chrono>
#include <thread>

#include "base/report.h"
#include "base/scope_exit.h"
#include "store/cache_impl.h"
#include "store/records/record_writers.h"
#include "stream/request/request_kinds.h"
#include "stream/stream_state_impl.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

constexpr std::chrono::milliseconds kWaitForWorker{10};

char StatusLetter(StreamStatus status) {
  return status == StreamStatus::Ended ? 'E' : status == StreamStatus::Refused ? 'C' : 'I';
}

}  // namespace

// Runs one request from start to end under the lock. A nested call, such as one from within the
// streamer, throws before it reaches Lock(), which the outer call still holds.
void StreamStateImpl::Stream(Streamer& streamer, const StreamRequest& request) {
  if (output_.IsOpen()) throw Exception("Stream() can not be called recursively.");
  {
    // The inner scope ends before the sleep below, so other threads can take the lock while this
    // one waits.
    const auto lock = Lock();
    const bool aggressive = settings_.HasAny(StreamControlFlags::kAggressiveCompression);
    output_.Open(streamer, aggressive ? CompressionMethod::Zstd : CompressionMethod::Lz4);
    // Declared after the lock and so run before its release: the output is closed under the lock,
    // also when the request throws.
    const ScopeExit close([this] { output_.Close(); });
    RunRequest(request);
  }
  // A caller that asks again at once would otherwise spin until the attaches are done.
  if (std::exchange(waitingForWorker_, false)) std::this_thread::sleep_for(kWaitForWorker);
}

void StreamStateImpl::RunRequest(const StreamRequest& request) {
  const Stopwatch stopwatch;
  const uint64_t fileOpens = *cache_->FileOpenCount();
  // Clears the counts of this request only; the running totals beside them live on until Reset.
  statistics_.request = {};
  try {
    Dispatch(request);
  } catch (...) {
    // A failed request is finished too, so that what was written gets its closing record. The
    // inner handler is over by the time of the rethrow, which therefore passes on the failure from
    // Dispatch.
    try {
      FinishRequest(request, fileOpens, stopwatch);
    } catch (...) {
      // The first failure is the one that the caller needs to hear of.
    }
    throw;
  }
  FinishRequest(request, fileOpens, stopwatch);
}

// Sorts requests into those answered at once and those that first take up pending changes. Lookups
// by id belong to the first sort and must return before RunSetupSteps, which may reset or
// recompute the scene.
void StreamStateImpl::Dispatch(const StreamRequest& request) {
  using enum RequestKind;
  // These go by the stream as it is, and leave what is pending for later.
  switch (request.kind) {
    case Version:
    case Boundings:
    case DebugWorstBoundingResidue: return;
    case GetKeyInfo: return AnswerKeyInfo(request);
    case MeshIds:
    case ImageIds:
    case DataIds:
    case GroupIds:
    case MaterialIds:
    case MatrixIds:
    case MaterialMapIds: return StreamById(request);
    default: break;
  }

  RunSetupSteps();
  // Bounds need the scene to be up to date, but no mesh data, so level changes stay pending for a
  // later request.
  if (request.kind == ComputeInstanceIncBounding) return AnswerBounds(request);
  ServeMeshLevelChanges();
  switch (request.kind) {
    case Digest:
    case RequestKind::Stream: return StreamByPriority(request);
    case InstanceIdsWithMeshData:
    case InstanceIdsWithoutMeshData:
    case InstanceGroupIncsWithMeshData:
    case InstanceGroupIncsWithoutMeshData: return StreamInstancesById(request);
    // Other kinds, such as Nothing, have by now done the setup and the level changes, and send no
    // more than that.
    default: return;
  }
}

// Decides how the request ended, and whether that is news.
StreamStatus StreamStateImpl::SettleStatus(const StreamRequest& request) {
  const bool nothingToSay =
      !output_.HasRecords() && output_.BytesWritten() == 0 && request.requestId == 0;
  // A request with an id always gets an answer, even an empty one. If there is nothing to say but
  // an attach key is still open, the status is Ended rather than Idle, since more will come, and
  // Stream() then sleeps before it returns.
  if (!nothingToSay || attaches_.HasOpenKeys()) {
    waitingForWorker_ = nothingToSay;
    said_.idle = false;
    return output_.Accepting() ? StreamStatus::Ended : StreamStatus::Refused;
  }
  if (request.kind != RequestKind::Stream) return StreamStatus::Ended;
  // Clearing said_.idle keeps FinishRequest from returning early, which would leave the marker
  // without a closing record.
  if (std::exchange(pending_.idleMarker, false)) {
    WriteText(0, "<IDLE_MARKER>");
    said_.idle = false;
  }
  return StreamStatus::Idle;
}

void StreamStateImpl::FinishRequest(const StreamRequest& request, uint64_t fileOpensBefore,
                                    const Stopwatch& stopwatch) {
  const StreamStatus status = SettleStatus(request);
  output_.SetStatus(status);
  // Still set only if an earlier request reported idle and this one has nothing to say. Repeated
  // polling of an idle stream therefore writes no closing record and no log line.
  if (said_.idle) return;
  if (status == StreamStatus::Idle) {
    said_.idle = true;
    // Reached once on each turn to idle, when the mesh and image readers have no work waiting.
    // Models that are not prepared are passed over.
    for (StreamedModel& model : models_.All()) {
      if (!model.prepared) continue;
      model.Impl().Files().streamMeshReader.Clear();
      model.Impl().Files().streamImageReader.Clear();
    }
  }
  output_.Records().Append(EndOfRequestRecord{
      .status = status, .requestId = request.requestId, .kind = RequestKindCode(request.kind)});
  output_.Flush();
  statistics_.bytesWritten += output_.BytesWritten();
  // Must come before the output is closed and before queryResults is zeroed, as the log line reads
  // both.
  LogStatistics(request, status, *cache_->FileOpenCount() - fileOpensBefore,
                stopwatch.Milliseconds());
  // Not part of the counts cleared by RunRequest, so results from requests that returned early
  // above are carried into the next line.
  statistics_.queryResults = 0;
}

void StreamStateImpl::LogStatistics(const StreamRequest& request, StreamStatus status,
                                    uint64_t fileOpens, uint32_t milliseconds) {
  // Keyed data is shown as the amount before the request and the amount sent: 3 left and 2 sent
  // gives d(5 2).
  const StreamStatistics& all = statistics_;
  const RequestCounts& sent = all.request;
  Report(sink_,
         "i({} {}) d({} {}) b: {} Kb: {} bKib: {} mKib: ({} {}) ms({} {} {}) "
         "({} {} {} {} {} {} {} {} {} {} {}) vs({} {}) T: {} F: {} {} -> {}",
         all.instancesLeft, sent.instances, all.keyedDataLeft + sent.keyedData, sent.keyedData,
         output_.BytesWritten(), all.bytesWritten / 1024, all.previewBytes / 1024,
         meshBudget_.CommittedKiB(), meshBudget_.EjectedKiB(), milliseconds,
         output_.LastWriteMilliseconds(), sent.viewUpdateMilliseconds, sent.groups, sent.materials,
         sent.linePatterns, sent.matrices, sent.materialMaps, sent.meshes, sent.meshLevels,
         sent.knownImages, sent.images, sent.clipRegions, sent.polyPolygons, all.liveQueries,
         all.queryResults, emitter_.ImagesWaiting(), fileOpens, RequestKindName(request.kind),
         StatusLetter(status));
}

void StreamStateImpl::WriteText(uint32_t id, std::string_view text, size_t room) {
  WriteStringRecord(output_.Records(), settings_.IsSynchronous(), id, text, room);
}

}  // namespace ZR::Store
