#pragma once

#include <cstdint>
#include <limits>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZR::Store {

struct InstanceStreamEntry;
struct MeshEntry;
struct StreamedModel;

// How much of one mesh's data the viewer has, and which instances use them.
struct MeshLevelProgress {
  bool IsCommitted() const { return nextLevel != 0; }

  StreamedModel* model;
  const MeshEntry* mesh;
  uint32_t totalKiB;
  uint32_t nextLevel = 0;
  uint32_t lastUse = 0;  // The view update in which the mesh was last asked for.

  // An ejected mesh stays away until the view changes, or it outranks what it was ejected at.
  float rejectionPriority = 0;
  uint32_t rejectionGeneration = 0;

  std::vector<InstanceStreamEntry*> users{};
  bool forced = false;       // One of the users is.
  bool allPutAside = false;  // Every user is waiting for budget.
};

// Keeps the mesh data that a viewer holds within a limit, in KiB, by choosing what it must drop.
class MeshBudget {
 public:
  struct Ejection {
    MeshLevelProgress* progress;
    float priority;
  };

  uint64_t LimitKiB() const { return limitKiB_; }
  void SetLimitKiB(uint64_t limit) { limitKiB_ = limit; }
  uint64_t CommittedKiB() const { return committedKiB_; }
  uint64_t EjectedKiB() const { return ejectedKiB_; }

  // The record of a mesh that is not derived, made on first use. It lives until Forget or Clear.
  MeshLevelProgress& ProgressOf(StreamedModel& model, const MeshEntry& mesh);

  // Makes the entry a user of `progress`. It stays listed under the mesh that it had before, and
  // must not be destroyed, until DropFormerUsers has run.
  void AddUser(MeshLevelProgress& progress, InstanceStreamEntry& entry);

  // Unlists the entries that have changed their mesh or whose placement is detached.
  void DropFormerUsers();

  // The viewer no longer has the mesh, nor will ask for it.
  void Forget(const MeshEntry& mesh);

  // Forgets everything but the limit.
  void Clear();

  // True while the mesh's last ejection still holds. Otherwise the ejection is forgotten.
  static bool IsHeldBack(MeshLevelProgress& progress, float priority, uint32_t viewGeneration);

  bool Fits(const MeshLevelProgress& progress) const {
    return committedKiB_ + progress.totalKiB <= limitKiB_;
  }

  // Counts the mesh's data as held by the viewer, and ends its users' wait.
  void Commit(MeshLevelProgress& progress);

  // Leaves the mesh's users waiting for budget.
  void PutAside(MeshLevelProgress& progress);

  // Whether any entry has begun or ended waiting for budget since this was last asked.
  bool TakeWaitingChanged() { return std::exchange(waitingChanged_, false); }

  // The users' priorities have changed, and with them the order of ejection.
  void InvalidateEjectionOrder() { ejectionOrder_.clear(); }

  // Makes room for `wanted` by ejecting meshes of less than `priority`: the least important first,
  // and those asked for in this view update only when the others don't suffice. Ejects nothing
  // unless that makes enough room.
  std::vector<Ejection> MakeRoom(const MeshLevelProgress& wanted, float priority,
                                 uint32_t viewUpdate, uint32_t viewGeneration);

 private:
  void SetWaiting(InstanceStreamEntry& entry, bool waiting);
  void BuildEjectionOrder();
  void Eject(const Ejection& ejection, uint32_t viewGeneration);

  std::list<MeshLevelProgress> records_;
  std::unordered_map<const MeshEntry*, std::list<MeshLevelProgress>::iterator> recordOfMesh_;
  std::vector<Ejection> ejectionOrder_;  // By ascending priority; empty when out of date.
  uint64_t limitKiB_ = std::numeric_limits<uint64_t>::max();
  uint64_t committedKiB_ = 0;
  uint64_t ejectedKiB_ = 0;
  bool waitingChanged_ = false;
};

}  // namespace ZR::Store
