// Mesh data: which mesh a selector stands for, and which data the viewer has room for.

#include <limits>

#include "stream/stream_state_impl.h"

namespace ZR::Store {

// Applies the general level first and the requests for single instances after it, so that a single
// request wins where both touch the same entry.
void StreamStateImpl::ServeMeshLevelChanges() {
  MeshLevelChanges changes;
  if (std::exchange(pending_.meshLevelChanged, false)) {
    for (auto& [key, placement] : scene_.Placements()) {
      if (!placement.usesSelectors) continue;
      for (InstanceStreamEntry& entry : placement.entries) {
        ApplyMeshLevel(entry, settings_.meshLevel, changes);
      }
    }
  }
  for (const auto& request : std::exchange(pending_.instanceMeshLevels, {})) {
    if (auto* entry = scene_.FindEntry(request.streamIncludeKey, request.instance)) {
      ApplyMeshLevel(*entry, request.level, changes);
    }
  }
  if (changes.anyEntryChanged) meshBudget_.DropFormerUsers();

  // What is on the screen gets its new mesh before the viewer is told to switch to it.
  constexpr float kAboveAll = std::numeric_limits<float>::max();
  // Sent with no byte budget and the highest priority, because these entries were already complete
  // with their former mesh. If the mesh is held back all the same, levelsDone becomes false again.
  for (InstanceStreamEntry* entry : changes.streamedEntries) {
    entry->levelsDone =
        StreamMeshLevels(*entry->progress, kNoBudget, kAboveAll) == LevelsResult::Complete;
  }
  // Choices are keyed by stream and selector, so many instances of one selector lead to one
  // record, with the last choice made.
  for (const auto& [selector, choice] : changes.choices) {
    WriteCountRecord(output_.Records(), selector.first, selector.second.id, choice,
                     CountKind::SelectorChoice);
  }
}

void StreamStateImpl::ApplyMeshLevel(InstanceStreamEntry& entry, uint32_t level,
                                     MeshLevelChanges& changes) {
  if (!entry.hasSelector) return;
  StreamedModel& model = *entry.placement->model;
  const ModelTables& tables = model.Tables();
  const MeshKey key = entry.instance->mesh;
  const MeshSelector& selector = *tables.FindSelector(key);
  const uint32_t choice = ChoiceAtLevel(selector, level);
  // The exchange stores the new choice and yields the old one. Of several entries that share a
  // selector, only the first sees a difference; the others must still have their own mesh
  // replaced, so the steps below don't depend on this test. A selector the viewer has not been
  // sent needs no record.
  if (std::exchange(model.SelectorChoice(key, selector, level), choice) != choice &&
      model.sent.meshes.Contains(key.id)) {
    changes.choices[{model.streamIndex, key}] = choice;
  }

  const MeshEntry& mesh = *tables.FindMesh(selector[choice]);
  if (entry.mesh == &mesh) return;
  entry.mesh = &mesh;
  changes.anyEntryChanged = true;
  meshBudget_.AddUser(meshBudget_.ProgressOf(model, ResolveBaseMesh(tables, mesh)), entry);
  emitter_.StreamMesh(model, mesh);
  // Entries that were not yet complete are left out: their levels come through the queue.
  if (entry.instanceSent && entry.levelsDone) changes.streamedEntries.push_back(&entry);
}

// Moves a mesh on from nextLevel as far as the budget lets it. The use is stamped even when
// nothing is left to send. A committed mesh skips admission, so a later call can carry on with a
// partly sent one.
StreamStateImpl::LevelsResult StreamStateImpl::StreamMeshLevels(MeshLevelProgress& progress,
                                                                uint64_t budget, float priority) {
  const MeshEntry& mesh = *progress.mesh;
  progress.lastUse = viewUpdate_;
  if (progress.nextLevel == mesh.levels.size()) return LevelsResult::Complete;
  if (!progress.IsCommitted() && !AdmitMesh(progress, priority)) return LevelsResult::HeldBack;
  emitter_.StreamLevelBlobs(*progress.model, mesh, progress.nextLevel, budget);
  progress.model->CloseFiles();
  return progress.nextLevel == mesh.levels.size() ? LevelsResult::Complete : LevelsResult::Partial;
}

// Either commits the mesh to the budget or puts it aside. Room is tested a second time after
// EjectMeshes, which may not have freed enough.
bool StreamStateImpl::AdmitMesh(MeshLevelProgress& progress, float priority) {
  if (MeshBudget::IsHeldBack(progress, priority, views_.Generation())) return false;
  // A mesh of 1200 KiB under a limit of 1000 KiB would not fit even in an empty budget, so no
  // other mesh is ejected for its sake, and the viewer is told that it is over budget.
  const bool canNeverFit = progress.totalKiB > meshBudget_.LimitKiB();
  if (!canNeverFit && !meshBudget_.Fits(progress)) EjectMeshes(progress, priority);
  if (meshBudget_.Fits(progress)) {
    meshBudget_.Commit(progress);
    return true;
  }
  meshBudget_.PutAside(progress);
  if (canNeverFit || progress.forced) {
    emitter_.EmitMissing(
        progress.model->streamIndex, progress.mesh->key.id,
        EntityKindCode::Mesh | EntityKindCode::NoData | EntityKindCode::OverBudget);
  }
  return false;
}

void StreamStateImpl::EjectMeshes(const MeshLevelProgress& wanted, float priority) {
  // Filling a queue ranks only what is still to be sent, and here it is the rest that matters.
  if (std::exchange(ejectionViewUpdate_, viewUpdate_) != viewUpdate_) {
    RankEntries(scene_.EntriesWhere([](const InstanceStreamEntry&) { return true; }));
    meshBudget_.InvalidateEjectionOrder();
  }
  const auto ejections = meshBudget_.MakeRoom(wanted, priority, viewUpdate_, views_.Generation());
  // Tells StreamNextInstances where to stop. If nothing was ejected, entries below this mesh's
  // priority are not tried. Otherwise the cutoff rises to the highest priority ejected: from 2,
  // ejections at 3 and 5 bring it to 5, which keeps less important entries from pushing in after
  // them.
  if (ejections.empty()) cutoff_ = priority;
  for (const auto& [progress, ejectedPriority] : ejections) {
    cutoff_ = std::max(cutoff_, ejectedPriority);
    WriteRemovedRecord(output_.Records(), progress->model->streamIndex, progress->mesh->key.id,
                       EntityKindCode::Mesh | EntityKindCode::OverBudget);
  }
}

}  // namespace ZR::Store
