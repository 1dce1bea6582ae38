#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zr/store/keys.h"
#include "zr/store/model.h"
#include "zr/store/scene.h"
#include "zr/store/stream_queries.h"
#include "zr/store/stream_request.h"
#include "zr/store/streamer.h"

namespace ZR::Store {

class StreamStateImpl;

// The bits that decide what a StreamState sends.
namespace StreamControlFlags {
// Instances that no view sees are streamed too, after the others.
inline constexpr uint32_t kStreamCulled = 0x001;
// Keyed data of priority 0 follow when the instances are done.
inline constexpr uint32_t kStreamKeyedDataOnIdle = 0x002;
// A Digest or Stream request does not stop after 256 KiB.
inline constexpr uint32_t kNoStreamLimit = 0x004;
// Digest and Stream requests send only the instances that are wanted.
inline constexpr uint32_t kStreamInstancesOnDemand = 0x008;
// Chunks are compressed with zstd in place of LZ4.
inline constexpr uint32_t kAggressiveCompression = 0x010;
// Boxes go ahead of what is still to come: of the models, of the next instances, of ejected ones.
inline constexpr uint32_t kStreamModelBoundingPreviews = 0x020;
inline constexpr uint32_t kStreamInstanceBoundingPreviews = 0x040;
inline constexpr uint32_t kStreamOnlyInterestingBoundingPreviews = 0x080;
inline constexpr uint32_t kStreamEjectedBoundingPreviews = 0x100;
// Digest and Stream requests do no more than a request for Nothing.
inline constexpr uint32_t kStreamSetupOnly = 0x200;
// For a stream that goes to a file: models are attached during requests, not by a worker thread,
// texts and includes take their compact forms, and cameras stay in their model's space.
inline constexpr uint32_t kSynchronous = 0x400;
}  // namespace StreamControlFlags

// What one viewer has been sent of a model and of the models attached beside it. It answers
// requests with stream records: each entity once, after what it depends on, the most important
// first. An entity that is absent or unreadable is reported in the stream, which goes on.
//
// One thread at a time calls these operations. All but Stream only leave word for the next request,
// and may be called from inside Streamer::Write. Messages go to the model's sink, also from the
// worker thread and with the state locked, so the sink must not call the state.
//
// The models must not be changed while the state lives. Without kSynchronous a worker thread reads
// them between requests for as long as attaches are waiting; nobody else may use them then.
class StreamState {
 public:
  // Attaches `model` under attach key 0. A model is placed through its includes when it has any,
  // and the first to be placed through an include of itself becomes the stream's main model, whose
  // views are sent. Throws "Used an invalid Model" and, once the cache has gone, "Used an invalid
  // Cache".
  explicit StreamState(const Model& model, uint32_t controlFlags = 0);
  StreamState(const StreamState&) = delete;
  StreamState& operator=(const StreamState&) = delete;
  ~StreamState();

  // Answers one request and closes it with a 'T' record, also when an exception passes through.
  // Only an idle state that was reported before is answered with silence. Throws
  //   "Stream() can not be called recursively.",
  //   "Used an invalid Streamer header_reserve --- must divide evenly by 4", and the same of the
  //   footer, before anything is sent.
  void Stream(Streamer& streamer, const StreamRequest& request);

  // --- Settings ---

  void SetControlFlags(uint32_t flags);

  // Scales the size on screen below which instances are culled; from 0 to 2, at first 1.
  void SetStreamCutoffScale(float scale);

  // How much mesh data the viewer can hold. Beyond it, less important meshes are ejected.
  void SetLimitMiB(uint32_t limit);

  // Which mesh each selector stands for; a selector with fewer takes its last.
  void SetMeshLevel(uint32_t level);

  // The same for the selector of one instance, until the next SetMeshLevel.
  void RequestInstanceMeshLevel(uint32_t streamIncludeKey, InstanceKey instance, uint32_t level);

  // Marks every instance that is attached by then as wanted, or as not wanted.
  void SetInstancesWanted(bool wanted);

  // The element kinds that the viewer draws at all, as bits of InstanceFlags; at first all three.
  // Exact bounds and queries that ask for what is shown go by it.
  void SetElementKindSwitches(uint32_t kinds);

  // --- Models ---

  // Attaches the model of that name or path, unless `attachKey` is still being attached. `scale` is
  // the unit of the space that `transform` leads into, or 0 to leave the model in its own. A
  // `requestId` other than 0 is echoed once the model's priority data are out, and makes the name
  // relative to the search paths.
  void QueueModelAttach(uint32_t attachKey, std::string_view name,
                        const Matrix3x4& transform = kIdentity3x4, double scale = 1,
                        bool hidden = false, uint32_t requestId = 0);

  // Removes one placement, and with the last of them its model.
  void RequestDetach(uint32_t streamIncludeKey, uint32_t requestId);

  // Starts the stream over, with the same settings and cameras but without any model. What was
  // asked for before and has not been answered is dropped.
  void RequestReset(uint32_t requestId);

  // --- Queries ---
  // They are answered by the next request that takes up what is pending: volume queries first, then
  // mesh queries, then releases. One that finds the models changed cancels them instead.

  void QueueConvexQuery(ConvexQuery query);
  void QueuePickQuery(const PickQuery& query);
  void QueueSphereQuery(const SphereQuery& query);
  void QueueMeshQuery(const MeshQuery& query);
  void QueueQueryRelease(uint32_t requestId, uint32_t handle);

  // Has every handle given up, and all that wait then answered as cancelled, except the picks.
  void CancelQueries();

  // Both hold until they are set again or the stream is reset.
  void SetQueryTransform(std::optional<QueryTransform> transform);
  void SetClipPieces(std::vector<ClipPiece> pieces);

  // --- Prompts ---

  // Asks for an acknowledgement that follows the current scene bounds.
  void RequestBoundings(uint32_t requestId);

  // Has the scene measured again, and the instances ranked again.
  void MarkModelsChanged();

  // Has the instances ranked again, as after a change of the limit. The model previews are built
  // again too, unless they are to be kept.
  void RequestRequeue(bool keepModelPreviews = false);

  // The next Stream request that finds nothing to send says "<IDLE_MARKER>".
  void ArmIdleMarker();

 private:
  std::unique_ptr<StreamStateImpl> impl_;
};

}  // namespace ZR::Store
