// Takes placements, and the models that lose their last one, out of the stream.

#include <unordered_map>
#include <unordered_set>

#include "stream/stream_state_impl.h"

namespace ZR::Store {

// Returns the ids of the requests, which are acknowledged once the scene has been measured again.
std::vector<uint32_t> StreamStateImpl::ServeDetaches() {
  // Marks and reports first, and removes in one go afterwards, so placements can still be looked
  // up while the list is walked.
  std::vector<uint32_t> requestIds;
  std::vector<Placement*> removed;
  std::unordered_map<const StreamedModel*, size_t> removedOfModel;
  if (!pending_.detaches.empty()) DropPreviews();
  for (const auto [streamIncludeKey, requestId] : std::exchange(pending_.detaches, {})) {
    // Noted before the lookup, so a request for an unknown include is acknowledged as well.
    requestIds.push_back(requestId);
    pending_.modelsChanged = pending_.cancelQueries = true;
    Placement* placement = scene_.FindPlacement(streamIncludeKey);
    // The second test catches an include named twice in one batch, which the scene still finds
    // because nothing is removed until the loop is done.
    if (placement == nullptr || placement->detached) {
      emitter_.EmitMissing(kRootStreamIndex, streamIncludeKey, EntityKindCode::Include);
      continue;
    }
    WriteRemovedRecord(output_.Records(), kRootStreamIndex, streamIncludeKey,
                       EntityKindCode::Include);
    const StreamedModel& model = *placement->model;
    // The model's list keeps its full size during the loop, so the counts meet at the last
    // placement: of three, the third removal reports the model. The main model is not reported
    // even then.
    if (++removedOfModel[&model] == model.placements.size() && &model != &models_.Main()) {
      WriteRemovedRecord(output_.Records(), model.streamIndex, model.streamIndex,
                         EntityKindCode::Model);
    }
    removed.push_back(placement);
    placement->detached = true;
  }
  if (!removed.empty()) RemovePlacements(removed);
  return requestIds;
}

// Sweeps each list once, however many placements go.
void StreamStateImpl::RemovePlacements(std::span<Placement* const> placements) {
  std::unordered_set<StreamedModel*> models;
  for (const Placement* placement : placements) models.insert(placement->model);

  // Emptied before the scene gives up the placements, whose entries it could otherwise still name.
  mainQueue_.instances.Clear();
  meshBudget_.DropFormerUsers();
  for (StreamedModel* model : models) {
    std::erase_if(model->placements,
                  [](const Placement* placement) { return placement->detached; });
    for (auto& [key, image] : model->sent.images) {
      // Follows the user to its placement, so it must run while the placements still exist;
      // RemovePlacement comes last for that reason.
      std::erase_if(image.users,
                    [](const InstanceStreamEntry* user) { return user->placement->detached; });
    }
    if (model->placements.empty() && model != &models_.Main()) DetachModel(*model);
  }

  // StreamBoundingTree sets this flag before it queues anything for a model, so a clear flag here
  // marks one that DetachModel has dropped. The sweep must therefore follow the loop above, and
  // relies on the flag being clear by then.
  const auto isGone = [](const StreamedModel* model) { return !model->sent.idleWorkQueued; };
  const auto isDataGone = [&](const PendingKeyedData& item) { return isGone(item.model); };
  std::erase_if(idleWork_.keyedData, isDataGone);
  std::erase_if(idleWork_.groups, [&](const auto& group) { return isGone(group.first); });
  for (AttachKeyState* key : attaches_.ChangedKeys()) std::erase_if(key->keyedData, isDataGone);

  for (const Placement* placement : placements) {
    for (const InstanceStreamEntry& entry : placement->entries) {
      // The flag counts as 0 or 1, so only unsent entries are taken off: 5 entries with 2 sent
      // lower the count by 3.
      statistics_.instancesLeft -= !entry.instanceSent;
    }
    scene_.RemovePlacement(*placement);
  }
}

void StreamStateImpl::DetachModel(StreamedModel& model) {
  for (const auto [key, mesh] : model.Tables().meshes) {
    // Table items that are not meshes themselves give null here and have no budget entry to
    // forget.
    if (const MeshEntry* entry = mesh.AsMesh()) meshBudget_.Forget(*entry);
  }
  emitter_.Forget(model);
}

}  // namespace ZR::Store
