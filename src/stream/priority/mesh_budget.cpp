/*
 * Decides which meshes the viewer may hold, charging each at its full size once it is committed. A
 * mesh gets its record from ProgressOf and its users from AddUser; Commit then charges it, after
 * MakeRoom has ejected less important ones if need be. A non-zero `nextLevel` marks a mesh as
 * charged, but Commit does not set it: the caller must, or MakeRoom and Forget will not give the
 * size back.
 */
#include "stream/priority/mesh_budget.h"

#include <algorithm>

#include "store/tables/entries.h"
#include "stream/scene/placement.h"

namespace ZR::Store {
namespace {

// A mesh counts as much as its most important user, so one without users ranks 0 and is among the
// first to go.
float EjectionPriority(const MeshLevelProgress& progress) {
  if (progress.forced) return std::numeric_limits<float>::max();
  float highest = 0;
  for (const InstanceStreamEntry* user : progress.users) {
    highest = std::max(highest, user->bounds.priority);
  }
  return highest;
}

}  // namespace

MeshLevelProgress& MeshBudget::ProgressOf(StreamedModel& model, const MeshEntry& mesh) {
  if (const auto known = recordOfMesh_.find(&mesh); known != recordOfMesh_.end()) {
    return *known->second;
  }
  InvalidateEjectionOrder();
  // The map, the entries and the ejection order all refer to records, so they sit in a list, where
  // adding one moves no other.
  const auto record = records_.insert(
      records_.end(), {.model = &model, .mesh = &mesh, .totalKiB = mesh.streamSizeKiB});
  recordOfMesh_.emplace(&mesh, record);
  return *record;
}

void MeshBudget::AddUser(MeshLevelProgress& progress, InstanceStreamEntry& entry) {
  if (entry.progress == &progress) return;
  progress.users.push_back(&entry);
  if (entry.forced) progress.forced = true;
  // The new user is not waiting yet, so the next PutAside must go through the users again.
  progress.allPutAside = false;
  entry.progress = &progress;
  SetWaiting(entry, false);
}

void MeshBudget::SetWaiting(InstanceStreamEntry& entry, bool waiting) {
  waitingChanged_ |= entry.waitingForBudget != waiting;
  entry.waitingForBudget = waiting;
}

void MeshBudget::DropFormerUsers() {
  InvalidateEjectionOrder();
  for (MeshLevelProgress& progress : records_) {
    std::erase_if(progress.users, [&](const InstanceStreamEntry* user) {
      return user->progress != &progress || user->placement->detached;
    });
    // Worked out afresh, since the user that forced the mesh may be among those just dropped.
    progress.forced = std::ranges::any_of(
        progress.users, [](const InstanceStreamEntry* user) { return user->forced; });
  }
}

void MeshBudget::Forget(const MeshEntry& mesh) {
  const auto known = recordOfMesh_.find(&mesh);
  if (known == recordOfMesh_.end()) return;
  InvalidateEjectionOrder();
  if (known->second->IsCommitted()) committedKiB_ -= known->second->totalKiB;
  records_.erase(known->second);
  recordOfMesh_.erase(known);
}

void MeshBudget::Clear() {
  const uint64_t limit = limitKiB_;
  *this = {};
  limitKiB_ = limit;
}

// After an ejection at priority 4, a request at 4 is held back within the same view generation;
// one at 5, or in another generation, passes and wipes the mark. A `rejectionPriority` of 0 means
// that no ejection holds.
bool MeshBudget::IsHeldBack(MeshLevelProgress& progress, float priority, uint32_t viewGeneration) {
  if (progress.rejectionPriority != 0 && progress.rejectionGeneration == viewGeneration &&
      priority <= progress.rejectionPriority) {
    return true;
  }
  progress.rejectionPriority = 0;
  return false;
}

void MeshBudget::Commit(MeshLevelProgress& progress) {
  committedKiB_ += progress.totalKiB;
  for (InstanceStreamEntry* user : progress.users) SetWaiting(*user, false);
  progress.allPutAside = false;
}

void MeshBudget::PutAside(MeshLevelProgress& progress) {
  if (progress.allPutAside) return;
  for (InstanceStreamEntry* user : progress.users) {
    SetWaiting(*user, true);
    user->levelsDone = false;
  }
  progress.allPutAside = true;
}

void MeshBudget::BuildEjectionOrder() {
  ejectionOrder_.reserve(records_.size());
  for (MeshLevelProgress& progress : records_) {
    ejectionOrder_.push_back({&progress, EjectionPriority(progress)});
  }
  std::ranges::stable_sort(ejectionOrder_, {}, &Ejection::priority);
}

std::vector<MeshBudget::Ejection> MeshBudget::MakeRoom(const MeshLevelProgress& wanted,
                                                       float priority, uint32_t viewUpdate,
                                                       uint32_t viewGeneration) {
  if (ejectionOrder_.empty()) BuildEjectionOrder();
  std::vector<Ejection> ejections;
  // With a limit of 100, 90 committed and 30 wanted, the tally starts at 120; choosing meshes of
  // 10 and 15 brings it to 95 and ends the search. An empty result means only that nothing was
  // ejected: there may have been room already, or too little to free.
  uint64_t committed = committedKiB_ + wanted.totalKiB;
  for (const bool recentlyUsed : {false, true}) {
    for (const Ejection& candidate : ejectionOrder_) {
      if (committed < limitKiB_ || candidate.priority >= priority) break;
      const MeshLevelProgress& progress = *candidate.progress;
      if (!progress.IsCommitted() || progress.forced) continue;
      if ((progress.lastUse == viewUpdate) != recentlyUsed) continue;
      ejections.push_back(candidate);
      committed -= progress.totalKiB;
    }
  }
  if (committed >= limitKiB_) return {};
  for (const Ejection& ejection : ejections) Eject(ejection, viewGeneration);
  return ejections;
}

void MeshBudget::Eject(const Ejection& ejection, uint32_t viewGeneration) {
  MeshLevelProgress& progress = *ejection.progress;
  PutAside(progress);
  progress.rejectionPriority = ejection.priority;
  progress.rejectionGeneration = viewGeneration;
  // The mesh no longer counts as committed, so MakeRoom passes over it and the cached order can
  // stay as it is.
  progress.nextLevel = 0;
  progress.lastUse = 0;
  committedKiB_ -= progress.totalKiB;
  ejectedKiB_ += progress.totalKiB;
}

}  // namespace ZR::Store
