/*
 * Holds what the other parts of the emitter share: notices for missing or unreadable entities, the
 * copying of file data into records, and the resetting of what was sent. A failed read leaves no
 * partial record behind, and its notice goes out once.
 */
#include "stream/emit/entity_emitter.h"

#include "base/scope_exit.h"
#include "store/files/open_files.h"

namespace ZR::Store {

EntityEmitter::EntityEmitter(StreamOutput& output, ModelIndex& models, Scene& scene,
                             const StreamSettings& settings, StreamStatistics& statistics)
    : output_(output),
      models_(models),
      scene_(scene),
      settings_(settings),
      statistics_(statistics),
      counts_(statistics.request),
      openFileLimit_(GetOpenFileLimit()) {}

void EntityEmitter::EmitMissing(uint32_t streamIndex, uint32_t id, EntityKindCode kind) {
  // The set is chosen by stream index and BaseKind(kind), while the record carries the whole kind.
  if (!reportedMissing_[streamIndex][BaseKind(kind)].Insert(id)) return;
  output_.Records().Append(EntityNoticeRecord{StreamCode::Missing, streamIndex, id, kind});
}

void EntityEmitter::EmitUnreadable(StreamedModel& model, uint32_t id, EntityKindCode kind) {
  // Counted on each failure, even when the notice below was already sent.
  model.Impl().CountUnreadableData();
  EmitMissing(model.streamIndex, id, kind | EntityKindCode::NoData);
}

bool EntityEmitter::AppendWithPayload(ByteWriter& out, ByteSpan header, ModelFile& file,
                                      uint64_t offset, uint32_t size) {
  // Refuses a damaged size before the buffer grows by it, which could be almost 4 GiB.
  if (size != 0 && size > file.Size()) return false;
  const size_t start = out.Size();
  ScopeExit dropRecord([&] { out.Resize(start); });
  out.AppendBytes(header);
  out.AppendFill(PaddedSize(size));
  if (size != 0 && !file.ReadAt(offset, out.MutableView().subspan(start + header.size(), size))) {
    return false;
  }
  dropRecord.Cancel();
  return true;
}

void EntityEmitter::Forget(StreamedModel& model) {
  // These sums read model.sent, so they come before it is reset. With 10 keyed data entries of
  // which 4 were sent, keyedDataLeft drops by 6.
  for (const auto& [key, image] : model.sent.images) imagesWaiting_ -= image.IsWaiting();
  statistics_.keyedDataLeft -= model.Tables().keyedData.size() - model.sent.keyedData.Size();
  reportedMissing_.erase(model.streamIndex);
  model.sent = {};
}

void EntityEmitter::Clear() {
  reportedMissing_.clear();
  imagesWaiting_ = 0;
}

}  // namespace ZR::Store
