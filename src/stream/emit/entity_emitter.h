#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <vector>

#include "stream/attach/attach_queue.h"
#include "stream/attach/model_index.h"
#include "stream/output/stream_output.h"
#include "stream/scene/scene.h"
#include "stream/stream_settings.h"
#include "stream/stream_statistics.h"

namespace ZR::Store {

// As a byte budget: send everything, even to a streamer that has asked for a pause.
inline constexpr uint64_t kNoBudget = std::numeric_limits<uint64_t>::max();

// Writes the entities of a stream's models to its output. Each goes out once, after all that it
// refers to; asking for it again costs one look into a set. What a model lacks, or can't read, is
// reported in the stream, also once, and unreadable data are counted on their model.
//
// Only blobs and batches that are compressed already make it flush.
class EntityEmitter {
 public:
  // All of these are borrowed.
  EntityEmitter(StreamOutput& output, ModelIndex& models, Scene& scene,
                const StreamSettings& settings, StreamStatistics& statistics);

  void EmitMissing(uint32_t streamIndex, uint32_t id, EntityKindCode kind);

  // --- emit_entities.cpp ---

  void StreamMatrix(StreamedModel& model, MatrixKey key);
  void StreamMaterial(StreamedModel& model, MaterialKey key);
  void StreamMaterialMap(StreamedModel& model, MaterialMapKey key);
  void StreamClipRegion(StreamedModel& model, ClipRegionKey key);
  void StreamGroup(StreamedModel& model, GroupKey key);

  // A view's camera, moved by `transform`, and its extras.
  void SendModelView(StreamedModel& model, const ViewEntry& view, const Matrix3x4& transform);

  // --- emit_images.cpp ---

  // Sends the image's preview, or the image itself when it has none.
  void RequestImage(StreamedModel& model, ImageKey key);
  void StreamImage(StreamedModel& model, const ImageEntry& image, bool preview);

  // The images of which the viewer has only the preview.
  size_t ImagesWaiting() const { return imagesWaiting_; }

  // --- emit_instances.cpp ---

  // The mesh's record, without its data.
  void StreamMesh(StreamedModel& model, const MeshEntry& mesh);

  // The chosen mesh's record and the selector's.
  void StreamMeshSelector(StreamedModel& model, MeshKey key, const MeshSelector& selector);

  // Copies the level blobs from `nextLevel` on and advances it: at least one, and then as many as
  // the streamer takes and `budget` allows.
  void StreamLevelBlobs(StreamedModel& model, const MeshEntry& mesh, uint32_t& nextLevel,
                        uint64_t budget);

  // The instance's overrides and its own record. Its mesh has to go first.
  void StreamInstanceRecords(InstanceStreamEntry& entry);

  // --- emit_keyed_data.cpp ---

  // Sends items from the back of the list, and takes them off it, until the batches of this call
  // have reached `budget` bytes.
  void StreamKeyedData(std::vector<PendingKeyedData>& items, uint64_t budget);

  // --- Forgetting ---

  // Everything of the model will be sent again.
  void Forget(StreamedModel& model);

  // For a stream whose model index is cleared too.
  void Clear();

 private:
  // Appends a record of a header and `size` bytes of a file, padded. False, with nothing appended,
  // when they can't be read.
  static bool AppendWithPayload(ByteWriter& out, ByteSpan header, ModelFile& file, uint64_t offset,
                                uint32_t size);

  ByteWriter& RecordsOf(const StreamedModel& model) { return output_.RecordsOf(model.streamIndex); }
  void EmitUnreadable(StreamedModel& model, uint32_t id, EntityKindCode kind);

  const Matrix3x4* FindMatrix(StreamedModel& model, MatrixKey key);
  void StreamMaterials(StreamedModel& model, std::span<const MaterialKey> materials,
                       std::span<const MaterialMapKey> maps);
  void StreamTextures(StreamedModel& model, std::span<const TextureSlot> slots);
  void StreamTexturedMaterial(StreamedModel& model, MaterialKey key,
                              const TexturedMaterial& material);
  void StreamFullMaterial(StreamedModel& model, MaterialKey key, const FullMaterial& material);
  void StreamLinePattern(StreamedModel& model, LinePatternKey key);
  void StreamPolyPolygon(StreamedModel& model, PolyPolygonKey key);

  const ImageEntry* TakeImageRequest(StreamedModel& model, ImageKey key);
  void StreamPreparedImage(StreamedModel& model, const ImageEntry& image);
  bool AppendImagePayload(StreamedModel& model, const ImageEntry& image, ImageDataFormat format);

  void StreamOwnMesh(StreamedModel& model, const MeshEntry& mesh);
  void StreamOverride(Placement& placement, InstanceKey instance);
  void StreamInstance(const InstanceStreamEntry& entry);

  void AppendKeyedData(const PendingKeyedData& item);

  StreamOutput& output_;
  ModelIndex& models_;
  Scene& scene_;
  const StreamSettings& settings_;
  StreamStatistics& statistics_;
  RequestCounts& counts_;

  std::map<uint32_t, std::map<EntityKindCode, KeySet>> reportedMissing_;  // By stream index.
  size_t imagesWaiting_ = 0;
  ByteWriter keyedDataBatch_;
  uint32_t openFileLimit_;
};

}  // namespace ZR::Store
