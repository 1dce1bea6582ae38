// The requests that name what they want. Each ends early when the streamer refuses a chunk.

#include <algorithm>
#include <limits>

#include "base/report.h"
#include "stream/request/groups.h"
#include "stream/stream_state_impl.h"

namespace ZR::Store {
namespace {

// Each model's pairs come together, in the order that they had.
std::vector<IdPair> GroupPairsByFirst(std::vector<IdPair> pairs) {
  // Higher stream indices come first, and stability keeps each model's own order: (1,7), (2,5),
  // (1,3) becomes (2,5), (1,7), (1,3).
  std::ranges::stable_sort(pairs, std::greater(), &IdPair::first);
  return pairs;
}

// Tells which list of the request counts, incs or ids. ListOf and StreamInstancesById both ask
// here, so they agree on what the pairs mean.
bool TakesIncludes(RequestKind kind) {
  return kind == RequestKind::InstanceGroupIncsWithMeshData ||
         kind == RequestKind::InstanceGroupIncsWithoutMeshData;
}

}  // namespace

// The list that a request should have come with. Null, and logged, when it has not.
const std::vector<IdPair>* StreamStateImpl::ListOf(const StreamRequest& request) const {
  const bool takesIncludes = TakesIncludes(request.kind);
  const std::optional<std::vector<IdPair>>& list = takesIncludes ? request.incs : request.ids;
  // An empty list is still a list: it is returned, and the request then simply has nothing to
  // send.
  if (list) return &*list;
  Report(sink_, "Requested {} but did not provide {}", RequestKindName(request.kind),
         takesIncludes ? "incs_ptr" : "ids_ptr");
  return nullptr;
}

// Null, and reported in the stream, for a free index.
StreamedModel* StreamStateImpl::FindModelOrReport(uint32_t streamIndex) {
  StreamedModel* model = models_.GetModel(streamIndex);
  // Reported at each call, so a bad index that occurs in several pairs is reported for each of
  // them.
  if (model == nullptr) emitter_.EmitMissing(streamIndex, streamIndex, EntityKindCode::Model);
  return model;
}

// The emitter's method is passed in, and its parameter type decides which key the plain number
// becomes. The pairs are copied for sorting, so the caller's list keeps its order.
template <typename Key>
void StreamStateImpl::StreamEach(std::span<const IdPair> ids,
                                 void (EntityEmitter::*stream)(StreamedModel&, Key)) {
  for (const auto [streamIndex, key] : GroupPairsByFirst({ids.begin(), ids.end()})) {
    if (StreamedModel* model = FindModelOrReport(streamIndex)) (emitter_.*stream)(*model, Key{key});
    if (!output_.FlushIfFull()) return;
  }
}

void StreamStateImpl::StreamById(const StreamRequest& request) {
  const std::vector<IdPair>* list = ListOf(request);
  if (list == nullptr) return;
  const std::span<const IdPair> ids = *list;
  switch (request.kind) {
    case RequestKind::MeshIds: return StreamMeshesById(ids);
    case RequestKind::ImageIds: return StreamImagesById(ids, request.previewsOnly);
    case RequestKind::DataIds: return StreamKeyedDataById(ids);
    case RequestKind::GroupIds:
      // The expanded list is a temporary that the span only points into. It lives until StreamEach
      // returns, so the span must not be kept longer.
      return StreamEach(ExpandGroupIds(models_, scene_, ids, request.followSubGroups),
                        &EntityEmitter::StreamGroup);
    case RequestKind::MaterialIds: return StreamEach(ids, &EntityEmitter::StreamMaterial);
    case RequestKind::MatrixIds: return StreamEach(ids, &EntityEmitter::StreamMatrix);
    // Takes every kind not named above, so a new kind that gets no case of its own would be
    // streamed as material maps.
    default: return StreamEach(ids, &EntityEmitter::StreamMaterialMap);
  }
}

void StreamStateImpl::StreamMeshesById(std::span<const IdPair> ids) {
  ++viewUpdate_;
  for (const auto [streamIndex, key] : ids) {
    StreamedModel* model = FindModelOrReport(streamIndex);
    const MeshEntry* mesh = model != nullptr ? ChooseMesh(*model, {key}) : nullptr;
    if (mesh == nullptr) {
      // Also reached without a model, so a bad index gives two reports: one for the model and one
      // for the mesh.
      emitter_.EmitMissing(streamIndex, key, EntityKindCode::Mesh);
    } else if (const MeshEntry& base = ResolveBaseMesh(model->Tables(), *mesh);
               HasUsableLevel(base)) {
      // The mesh that was asked for is sent under its own entry, but the levels come from its base
      // mesh, which is why usable data is looked for there. Neither budget nor size limit holds
      // levels back, since the mesh was asked for by name.
      emitter_.StreamMesh(*model, *mesh);
      StreamMeshLevels(meshBudget_.ProgressOf(*model, base), kNoBudget,
                       std::numeric_limits<float>::max());
    } else {
      emitter_.EmitMissing(streamIndex, key, EntityKindCode::Mesh | EntityKindCode::NoData);
    }
    if (!output_.FlushIfFull()) return;
  }
}

// The mesh of that key. A selector is sent, and gives the mesh that it stands for.
const MeshEntry* StreamStateImpl::ChooseMesh(StreamedModel& model, MeshKey key) {
  const MeshSelector* selector = model.Tables().FindSelector(key);
  if (selector == nullptr) return model.Tables().FindMesh(key);
  emitter_.StreamMeshSelector(model, key, *selector);
  // The choice depends on the mesh level in the settings. It may name a mesh that the tables lack;
  // the null then makes the caller report the requested key as missing.
  return model.Tables().FindMesh(
      (*selector)[model.SelectorChoice(key, *selector, settings_.meshLevel)]);
}

void StreamStateImpl::StreamImagesById(std::span<const IdPair> ids, bool previewsOnly) {
  // Two passes: the first goes through all the images before the second sends the larger data, and
  // a request for previews ends between them. Missing models are reported in the first pass, so
  // the second just skips them.
  for (const auto [streamIndex, key] : ids) {
    if (StreamedModel* model = models_.GetModel(streamIndex)) {
      emitter_.RequestImage(*model, {key});
    } else {
      emitter_.EmitMissing(streamIndex, 0, EntityKindCode::Model);
      emitter_.EmitMissing(streamIndex, key, EntityKindCode::Image);
    }
    if (!output_.FlushIfFull()) return;
  }
  if (previewsOnly) return;

  for (const auto [streamIndex, key] : ids) {
    StreamedModel* model = models_.GetModel(streamIndex);
    const ImageEntry* image = model != nullptr ? model->Tables().images.Find({key}) : nullptr;
    // A duplicate is replaced by the image that it repeats, in one step, so that image must hold
    // the levels itself.
    if (image != nullptr && image->IsDuplicate())
      image = model->Tables().images.Find(image->duplicateOf);
    if (image == nullptr || std::ranges::none_of(image->levels, &ImageBlobEntry::IsUsable))
      continue;
    emitter_.StreamImage(*model, *image, /*preview=*/false);
    if (!output_.FlushIfFull()) return;
  }
}

void StreamStateImpl::StreamKeyedDataById(std::span<const IdPair> ids) {
  // Collected first and sent in a single call, so the reports of what is missing come before the
  // data.
  std::vector<PendingKeyedData> items;
  for (const auto [streamIndex, key] : ids) {
    StreamedModel* model = FindModelOrReport(streamIndex);
    if (const KeyedDataEntry* entry =
            model != nullptr ? model->Tables().keyedData.Find({key}) : nullptr) {
      items.push_back({model, entry});
    } else {
      emitter_.EmitMissing(streamIndex, key, EntityKindCode::KeyedData);
    }
  }
  emitter_.StreamKeyedData(items, kNoBudget);
}

void StreamStateImpl::StreamInstancesById(const StreamRequest& request) {
  using enum RequestKind;
  const std::vector<IdPair>* list = ListOf(request);
  if (list == nullptr) return;
  const bool withMeshData =
      request.kind == InstanceIdsWithMeshData || request.kind == InstanceGroupIncsWithMeshData;
  const std::vector<InstanceStreamEntry*> entries =
      FindEntries(TakesIncludes(request.kind)
                      ? ExpandInstanceGroupIncludes(models_, scene_, *list, request.followSubGroups)
                      : *list,
                  withMeshData);

  // A queue for this request alone, worked off without a budget instead of being mixed into
  // mainQueue_.
  InstanceQueue queue;
  UpdateView(entries, queue, /*addBoost=*/true);
  PreviewNextInstances(queue, /*rebuild=*/true);
  StreamNextInstances(queue, kNoBudget, withMeshData);
  if (previews_) previews_->instances.Clear();
  ReportPreviews();
}

// The entries, in every placement, of those of the instances that have something left to send.
std::vector<InstanceStreamEntry*> StreamStateImpl::FindEntries(std::span<const IdPair> ids,
                                                               bool withMeshData) {
  // One pair can yield several entries, one for each placement of its model: an instance of a
  // model placed three times gives up to three. A pair that occurs twice adds its entries twice.
  std::vector<InstanceStreamEntry*> entries;
  for (const auto [streamIndex, key] : ids) {
    StreamedModel* model = FindModelOrReport(streamIndex);
    bool found = false;
    for (Placement* placement :
         model != nullptr ? std::span(model->placements) : std::span<Placement*>()) {
      InstanceStreamEntry* entry = placement->FindEntry({key});
      if (entry == nullptr) continue;
      found = true;
      // Naming an instance lifts its exclusion, even if it has nothing left to send. AnswerBounds
      // skips excluded entries, so it can count this one from now on.
      entry->excluded = false;
      // An entry that is finished is left out but has set found, so it is not reported as missing.
      if (entry->HasWorkLeft(withMeshData)) entries.push_back(entry);
    }
    if (found) continue;
    // Tells an instance that the model's tables know, but for which no placement has an entry,
    // from one that does not exist. The first is reported with NoData added.
    const bool exists = model != nullptr && model->Tables().instances.Contains({key});
    emitter_.EmitMissing(
        streamIndex, key,
        exists ? EntityKindCode::Instance | EntityKindCode::NoData : EntityKindCode::Instance);
  }
  return entries;
}

}  // namespace ZR::Store
