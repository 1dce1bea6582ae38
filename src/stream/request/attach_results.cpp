// Turns completed attaches into placements, and tells the viewer of them.

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "base/report.h"
#include "stream/bounding/tree_records.h"
#include "stream/output/json_escape.h"
#include "stream/prepare/prepare_stream.h"
#include "stream/scene/place_instances.h"
#include "stream/stream_state_impl.h"

namespace ZR::Store {
namespace {

// So that a viewer has something to show while thousands of models are being attached.
constexpr size_t kMostAttachesPerRequest = 256;

constexpr size_t kMissingModelTextRoom = 4096;

// The priorities of keyed data that do not go out with their model.
constexpr uint32_t kSentWhenIdle = 0;
// QueueIdleWork puts data of this priority in neither list, so it waits for a request that names
// it.
constexpr uint32_t kSentOnRequest = 0xFFFFFFFF;

// The attach key goes where other lists carry a request id, and the record is filed under the
// root, not under the model.
void WriteModelNotice(ByteWriter& out, const AttachRequest& attach) {
  WriteIdListRecord(out, kRootStreamIndex,
                    std::array{attach.model->streamIndex, attach.includedModelId},
                    EntityKindCode::Model | EntityKindCode::AttachNotice, attach.key->attachKey);
}

// Filed under the placed model's own index. It pairs the key that the stream gave the placement
// with the include's own id.
void WriteIncludeNotice(ByteWriter& out, const Placement& placement) {
  WriteIdListRecord(out, placement.model->streamIndex,
                    std::array{placement.streamIncludeKey, placement.includeKey.id},
                    EntityKindCode::Include | EntityKindCode::AttachNotice, placement.attachKey);
}

}  // namespace

// Works in passes over one batch: report and drop what can't be placed, announce, place, then sort
// the keyed data that placing has queued.
void StreamStateImpl::SendAttachResults() {
  std::vector<AttachRequest> attaches =
      attaches_.TakeCompleted(settings_.IsSynchronous() ? SIZE_MAX : kMostAttachesPerRequest);
  const Stopwatch stopwatch;
  for (const AttachRequest& attach : attaches) {
    if (attach.model == nullptr) ReportMissingModel(attach);
  }
  // Runs after the reports, which need the missing entries. The root has no placement to make, so
  // it goes too, and a batch with nothing else ends before modelsChanged is set.
  std::erase_if(attaches, [this](const AttachRequest& attach) {
    return attach.model == nullptr || attach.model == &models_.Root();
  });
  if (attaches.empty()) return;
  pending_.modelsChanged = true;

  // The main model comes first, because the placements' matrices are counted as its own.
  for (const AttachRequest& attach : attaches) {
    if (attach.announces) FinishAttachEntry(attach);
  }
  // A model that can't be prepared must not cost the others, which have left the queue too.
  std::exception_ptr firstFailure;
  for (const AttachRequest& attach : attaches) {
    try {
      SendPlacement(attach);
    } catch (const std::runtime_error&) {
      // Only the first failure is kept. It is thrown again at the end, once the other models are
      // placed and their keyed data is sorted; exceptions of other types leave at once.
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  for (AttachKeyState* key : attaches_.ChangedKeys()) {
    // Lowest priority value first. The sort is stable, so items of equal priority keep the order
    // in which they were queued, also when later batches add to the list.
    std::ranges::stable_sort(key->keyedData, {},
                             [](const PendingKeyedData& item) { return item.entry->priority; });
  }

  Report(sink_, "Attached {} {} in {} ms.", attaches.size(),
         attaches.size() == 1 ? "model" : "models", stopwatch.Milliseconds());
  if (!std::exchange(said_.firstSceneBounds, true) && scene_.Bounds().IsValid()) {
    WriteSceneBoundsRecord();
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

void StreamStateImpl::ReportMissingModel(const AttachRequest& attach) {
  // Told twice: to the log, and as text in the stream under the attach key. The name is escaped
  // because it stands between quotes there.
  Report(sink_, "Failed to find attached model in search path: {}", attach.name);
  WriteText(attach.key->attachKey,
            fmt::format("<MISSING_MODEL data=\"{}\">", EscapeJsonString(attach.name)),
            kMissingModelTextRoom);
}

void StreamStateImpl::FinishAttachEntry(const AttachRequest& attach) {
  // Set before the work, so a key is announced once even if several of its attaches ask for it.
  if (std::exchange(attach.key->announced, true)) return;
  StreamedModel& model = *attach.model;
  models_.OfferMain(model);
  WriteModelNotice(output_.Records(), attach);
  WriteCountRecord(output_.Records(), kRootStreamIndex, model.streamIndex, attach.key->attachKey,
                   CountKind::AttachedModel);
  // This flag belongs to the stream, not to the key: the views come from the first model
  // announced, and later ones send none.
  if (std::exchange(said_.views, true)) return;

  const Matrix3x4& transform = settings_.IsSynchronous() ? kIdentity3x4 : attach.transform;
  const ModelTables& tables = model.Tables();
  // The default view goes first and sets the starting camera. The loop below skips it, so that it
  // is not sent twice.
  if (const ViewEntry* view = tables.views.Find(kDefaultView)) {
    views_.StartFrom(view->camera);
    emitter_.SendModelView(model, *view, transform);
  }
  for (const auto [key, view] : tables.views) {
    if (key != kDefaultView) emitter_.SendModelView(model, view, transform);
  }
}

void StreamStateImpl::SendPlacement(const AttachRequest& attach) {
  Placement& placement = scene_.AddPlacement(*attach.model, attach.includeKey,
                                             attach.key->attachKey, attach.transform);
  // The model keeps the address, so the scene must not move a placement while it lives. Requests
  // by id and the count of placements on detach both go through this list.
  placement.model->placements.push_back(&placement);
  WriteModelNotice(output_.Records(), attach);
  WriteIncludeNotice(output_.Records(), placement);
  EmitIncludeRecord(placement, attach.key->hidden);
  StreamBoundingTree(*attach.key, placement);
}

void StreamStateImpl::EmitIncludeRecord(const Placement& placement, bool hidden) {
  StreamedModel& model = *placement.model;
  // The matrix is sent before the record that refers to it by the same key, and it is filed under
  // the main model, whichever model is placed.
  emitter_.StreamMatrix(models_.Main(), placement.TransformKey());
  ByteWriter& out = output_.Records();
  // The synchronous record has no room for the attach key or the hidden state.
  if (settings_.IsSynchronous()) {
    out.Append(IncludeRecord{.key = {placement.streamIncludeKey},
                             .model = model.streamIndex,
                             .matrix = placement.TransformKey()});
  } else {
    out.Append(AttachedIncludeRecord{.attachKey = placement.attachKey,
                                     .streamIncludeKey = placement.streamIncludeKey,
                                     .streamIndex = model.streamIndex,
                                     .matrix = placement.TransformKey(),
                                     .hidden = hidden});
  }
  // A model is prepared with its first placement and not again. The flag is set before
  // BuildStreamData, so if that throws, the next placement of the model does not repeat it.
  if (std::exchange(model.prepared, true)) return;
  WriteCountRecord(out, model.streamIndex, CountRecord::kEveryMesh, 0, CountKind::DerivedMeshes);
  BuildStreamData(model.Impl(), /*quiet=*/true, CompressionMode::Default);
}

// Idle work and the tree itself go out once per model, but the instances are placed for each
// placement. The idle work is queued before the tree is looked up, so a model without a tree still
// gets its groups and data queued.
void StreamStateImpl::StreamBoundingTree(AttachKeyState& key, Placement& placement) {
  StreamedModel& model = *placement.model;
  if (!std::exchange(model.sent.idleWorkQueued, true)) QueueIdleWork(key, model);
  const BoundingTree* tree = FindBoundingTree(model.Impl());
  if (tree == nullptr) return;
  if (!std::exchange(model.sent.boundingTree, true)) {
    WriteBoundingTreeRecord(*tree, output_.RecordsOf(model.streamIndex));
  }
  PlaceInstances(placement, *tree, key.hidden, settings_.meshLevel, meshBudget_);
  // Counted after PlaceInstances has had its turn with the placement. RemovePlacements takes back
  // the entries not yet sent.
  statistics_.instancesLeft += placement.entries.size();
}

void StreamStateImpl::QueueIdleWork(AttachKeyState& key, StreamedModel& model) {
  const ModelTables& tables = model.Tables();
  for (const auto [groupKey, group] : tables.groups) {
    idleWork_.groups.emplace_back(&model, groupKey);
  }
  // Data already sent by request is not counted again: 10 items with 3 sent add 7.
  statistics_.keyedDataLeft += tables.keyedData.size() - model.sent.keyedData.Size();
  for (const auto [dataKey, data] : tables.keyedData) {
    if (data.priority == kSentOnRequest) continue;
    auto& list = data.priority == kSentWhenIdle ? idleWork_.keyedData : key.keyedData;
    // The lists hold bare pointers to the model and its table entry, so RemovePlacements must
    // sweep them when the model is detached.
    list.push_back({&model, &data});
  }
}

}  // namespace ZR::Store
