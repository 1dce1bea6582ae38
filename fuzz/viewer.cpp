/*
 * Opens a model and drives one stream state through a fixed script of requests, dropping the bytes
 * that it writes. The settings vary the flags, the size limit, the key and whether the model is
 * read-only, while cameras and query shapes stay constant. The steps share that state, so their
 * order matters: digest and bounds come first, then queries and requests by key, then two camera
 * streams, and last the attach, detach and reset. An exception from any step ends the script.
 */
#include "fuzz/viewer.h"

#include "zr/store/cache.h"
#include "zr/store/exception.h"
#include "zr/store/file_system.h"
#include "zr/store/stream_state.h"

namespace ZR::Fuzz {
namespace {

using namespace Store;

class DiscardingStreamer final : public Streamer {
 public:
  bool Write(std::span<uint8_t>) override { return true; }
};

class Viewer {
 public:
  // Without the worker thread a run repeats, and without zstd it is quick.
  Viewer(const Model& model, const ModelSettings& settings)
      : path_(model.GetDirectory()),
        settings_(settings),
        state_(model, (settings.controlFlags | StreamControlFlags::kSynchronous) &
                          ~StreamControlFlags::kAggressiveCompression) {
    state_.SetLimitMiB(settings.limitMiB);
  }

  void Run() {
    Ask({.kind = RequestKind::Digest});
    Ask({.kind = RequestKind::Boundings});
    Ask({.kind = RequestKind::DebugWorstBoundingResidue});
    AskForBounds();
    Query();
    AskByKey();
    StreamFrom(
        {.position = {3, 3, 40}, .target = {3, 3, 0}, .up = {0, 1, 0}, .width = 1, .height = 1});
    // Set between the two streams, so the first runs at the level that the state started with and
    // the second at level 1.
    state_.SetMeshLevel(1);
    StreamFrom({.projection = StreamProjection::Orthographic,
                .position = {90, 0, 0},
                .up = {0, 0, 1},
                .width = 9,
                .height = 9});
    Rearrange();
  }

 private:
  static constexpr uint32_t kFirstModel = 0xFFFFFFFD;
  static constexpr uint32_t kFirstPlacement = 0xFFFFFFFE;

  void Ask(const StreamRequest& request) { state_.Stream(streamer_, request); }

  void AskForBounds() {
    for (const bool exact : {false, true}) {
      // The two options change together: the first pass has both off, the second both on.
      Ask({.kind = RequestKind::ComputeInstanceIncBounding, .onlyFlagged = exact, .exact = exact});
    }
  }

  // Queries see only what the viewer lacks, so they come before the mesh data.
  void Query() {
    const uint32_t flags = settings_.queryFlags;
    const Plane plane{.normal = {1, 0, 0}, .offset = -0.25};
    state_.SetClipPieces({{plane.Outward()}});
    state_.QueueSphereQuery({.header = {.handle = 1, .flags = flags}, .radius = 3});
    state_.QueueConvexQuery({.header = {.handle = 2, .flags = flags}, .planes = {plane}});
    state_.QueuePickQuery({.header = {.handle = 3, .flags = flags},
                           .frustum = {plane, plane, plane, plane, plane},
                           .origin = {0.3f, 0.3f, 9},
                           .direction = {0, 0, -1}});
    // The handles are those of the three queries queued above, so each gets one mesh query.
    for (const uint32_t handle : {1, 2, 3})
      state_.QueueMeshQuery({.handle = handle, .hitLimit = 4});
    // The calls above only queue; this is the first request after them that hands the state a
    // streamer.
    Ask({.kind = RequestKind::Nothing});
  }

  // The rest is left for the streams to send.
  void AskByKey() {
    using enum RequestKind;
    // One number from the settings serves as id, placement key and key kind alike, so it need not
    // fit any of them.
    const uint32_t key = settings_.requestedKey;
    for (const RequestKind kind : {InstanceGroupIncsWithoutMeshData, InstanceGroupIncsWithMeshData,
                                   GroupIds, MeshIds, ImageIds, DataIds, MaterialIds, MatrixIds,
                                   MaterialMapIds, InstanceIdsWithMeshData, GetKeyInfo}) {
      Ask({.kind = kind,
           .ids = {{{kFirstModel, key}}},
           .incs = {{{kFirstPlacement, key}}},
           .followSubGroups = true,
           .keyKind = key,
           .keyModel = kFirstModel});
    }
  }

  void Rearrange() {
    const StreamRequest stream{.kind = RequestKind::Stream};
    state_.RequestInstanceMeshLevel(kFirstPlacement, InstanceKey{settings_.requestedKey}, 0);
    // Attaches the model's own directory, under the number 1 that the detach below names again. A
    // stream follows each change, so that no two changes reach the same request.
    state_.QueueModelAttach(1, path_, kIdentity3x4, /*scale=*/25.4);
    Ask(stream);
    state_.RequestDetach(kFirstPlacement, 1);
    Ask(stream);
    state_.RequestReset(2);
    Ask(stream);
  }

  void StreamFrom(const StreamCamera& camera) {
    constexpr int kMostRequests = 4;
    // The bound ends the loop even if the stream never turns idle. If it is idle after the second
    // request, the other two are not sent.
    for (int i = 0; i < kMostRequests; ++i) {
      Ask({.kind = RequestKind::Stream,
           .camera = camera,
           .viewportWidth = 1600,
           .viewportHeight = 900});
      if (streamer_.status == StreamStatus::Idle) break;
    }
  }

  std::string path_;
  ModelSettings settings_;
  DiscardingStreamer streamer_;
  StreamState state_;
};

}  // namespace

void ViewModel(const std::string& path, const ModelSettings& settings) {
  // Two handlers are needed, since FileSystemError does not derive from Exception.
  try {
    Cache cache = Cache::Create();
    Model model = cache.CreateModel(path, settings.readOnly != 0);
    model.GetUnitScale();
    if (settings.readOnly == 0) model.PrepareStream(/*mode=*/0);
    // The viewer is a temporary, gone at the end of this statement and so before the model and the
    // cache that it works on.
    Viewer(model, settings).Run();
  } catch (const Exception&) {
  } catch (const FileSystemError&) {
  }
}

}  // namespace ZR::Fuzz
