// The requests that are answered with one record: lists of keys, and the bounds of instances.

#include "base/report.h"
#include "store/records/record_writers.h"
#include "stream/request/key_info.h"
#include "stream/stream_state_impl.h"

namespace ZR::Store {
namespace {

// Gathers one answer: AccumulateInstanceBounds is called for each entry, then box and sizeKiB are
// read. It keeps a reference to the request, which must outlive it.
class BoundsAccumulator {
 public:
  BoundsAccumulator(const StreamRequest& request, uint32_t kindSwitches, MessageSink* sink)
      : request_(request), kindSwitches_(kindSwitches), sink_(sink) {}

  void AccumulateInstanceBounds(const InstanceStreamEntry& entry) {
    if (entry.excluded || (entry.hidden && !request_.includeHidden)) return;
    if (request_.onlyFlagged && entry.shownKinds == 0) return;
    const Box3f ofEntry = request_.exact ? ExactBox(entry) : entry.box;
    // An invalid box is not merged. In exact mode such an entry adds no weight either, so one that
    // shows nothing or can't be read leaves the answer unchanged; otherwise its weight still
    // counts. Weight is added per entry, so an instance placed twice counts twice.
    if (ofEntry.IsValid()) {
      box.Merge(ofEntry);
    } else if (request_.exact) {
      return;
    }
    sizeKiB += entry.instance->streamWeight;
  }

  Box3f box;
  uint32_t sizeKiB = 0;

 private:
  Box3f ExactBox(const InstanceStreamEntry& entry) {
    using enum InstanceMeshReader::Result;
    const uint32_t kinds =
        request_.onlyFlagged ? ShownKinds(entry, kindSwitches_) : InstanceFlags::kAllShown;
    // Returns before the mesh is read, since no vertex would be merged.
    if (kinds == 0) return {};
    if (const auto result = reader_.ExtractInstanceMesh(entry); result != Read) {
      const StreamedModel& model = *entry.placement->model;
      Report(sink_, "Failed to {} mesh data from MeshID: ({},{})",
             result == Unreadable ? "extract" : "parse", model.streamIndex,
             ResolveBaseMesh(model.Tables(), *entry.mesh).key.id);
      // The empty box makes the caller skip this entry, and the others are still measured.
      return {};
    }

    Box3f exact;
    for (size_t kind = 0; kind < ParsedMesh::kKindCount; ++kind) {
      // The flag of a kind is kFacesShown shifted by its index, so the flags must keep the same
      // order as the kinds in ParsedMesh.
      if ((kinds & (InstanceFlags::kFacesShown << kind)) == 0) continue;
      for (const Vec3d vertex : reader_.Placed().OfKind(kind)) exact.Merge(vertex.As<float>());
    }
    return exact;
  }

  const StreamRequest& request_;
  uint32_t kindSwitches_;
  MessageSink* sink_;
  InstanceMeshReader reader_;
};

}  // namespace

void StreamStateImpl::AnswerKeyInfo(const StreamRequest& request) {
  const EntityKindCode code{request.keyKind};
  std::vector<StreamedModel*> models;
  // This bit decides what keyModel means: an attach key, which can cover several models, or else
  // one stream index. For an unknown index the missing report is sent in place of the list record.
  if (HasBit(code, EntityKindCode::OfAttachKey)) {
    models = scene_.ModelsOf(request.keyModel);
  } else if (StreamedModel* model = FindModelOrReport(request.keyModel)) {
    models = {model};
  } else {
    return;
  }
  WriteIdListRecord(output_.Records(), request.keyModel, GetKeyInfo(code, models), code,
                    request.requestId);
}

void StreamStateImpl::AnswerBounds(const StreamRequest& request) {
  BoundsAccumulator bounds(request, settings_.kindSwitches, sink_);
  // A list that is present but empty measures nothing; only a request without one covers the whole
  // scene. Pairs that have no entry are passed over without a report.
  if (request.incs) {
    for (const auto [streamIncludeKey, instance] : *request.incs) {
      if (const InstanceStreamEntry* entry = scene_.FindEntry(streamIncludeKey, {instance}))
        bounds.AccumulateInstanceBounds(*entry);
    }
  } else {
    for (const auto& [key, placement] : scene_.Placements()) {
      for (const InstanceStreamEntry& entry : placement.entries)
        bounds.AccumulateInstanceBounds(entry);
    }
  }
  // Written even when no entry was taken, so the request still gets its record.
  WriteBoundingResultRecord(output_.Records(), bounds.box, bounds.sizeKiB, request.requestId);
}

}  // namespace ZR::Store
