/*
 * Keeps two indexes over the model's meshes: by digest, to find a base, and by base, to find what
 * depends on it. FindDuplicate either fills in a base or sets a digest, and Record enters the
 * outcome, so it has to run after that choice. Before a base gets new content,
 * HandOverDerivedMeshes moves its derived meshes to an entry that keeps the old payload.
 */
#include "store/sharing/mesh_sharing.h"

#include <algorithm>

#include "store/model_impl.h"

namespace ZR::Store {
namespace {

// A smaller mesh costs little more than the matrix that would stand for it.
constexpr size_t kFewestSharedPoints = 32;

// A digest that more meshes have tells too little, and reading them all back would cost too much.
constexpr size_t kMostCandidates = 5;

bool IsWorthSharing(const MeshRecord& mesh, Vec3f extent) {
  // Two flat axes put all points on one line, which fixes no transform. One flat axis is allowed,
  // as a plane does.
  const int flatAxes = (extent.x == 0) + (extent.y == 0) + (extent.z == 0);
  return mesh.points.size() >= kFewestSharedPoints && flatAxes <= 1;
}

size_t LongestAxis(Vec3f extent) {
  if (extent.x >= extent.y && extent.x >= extent.z) return 0;
  return extent.y >= extent.z ? 1 : 2;
}

}  // namespace

MeshSharing::MeshSharing(ModelImpl& model) : model_(model) {
  for (auto [key, entry] : model.Tables().meshes) {
    if (const MeshEntry* mesh = entry.AsMesh()) Index(*mesh);
  }
}

void MeshSharing::FindDuplicate(const MeshRecord& mesh, const PointSurvey& survey,
                                MeshEntry& entry) {
  if (!IsWorthSharing(mesh, survey.box.Extent())) return;

  const uint64_t digest = MeshDigest(mesh);
  const auto listed = byDigest_.find(digest);
  // Five listed meshes are still compared. Once an unmatched sixth joins them, the digest is no
  // longer searched, and further meshes with it are stored whole.
  if (listed != byDigest_.end() && listed->second.size() <= kMostCandidates) {
    const size_t axis = LongestAxis(survey.box.Extent());
    const auto reference =
        PickReferencePoints(mesh.points, survey.lowest[axis], survey.highest[axis]);
    // Either way the entry gets no digest here, so it is not offered as a base later.
    if (!reference || DeriveFromAny(listed->second, mesh, *reference, entry)) return;
  }
  entry.digest = digest;
}

bool MeshSharing::DeriveFromAny(const std::vector<MeshKey>& candidates, const MeshRecord& mesh,
                                const ReferencePoints& reference, MeshEntry& entry) {
  ModelTables& tables = model_.Tables();
  for (const MeshKey key : candidates) {
    const MeshEntry* base = tables.FindMesh(key);
    // Passing over derived meshes keeps the chain one step long. The mesh's own key can be listed
    // from its earlier content.
    if (key == entry.key || base == nullptr || base->IsDerived()) continue;
    if (!ReadMeshPayload(model_, *base, candidate_)) continue;

    if (const auto transform = MeshMatchesRigidly(candidate_, mesh, reference)) {
      entry.base = key;
      // An identity adds no matrix to the tables.
      if (*transform != kIdentity3x4) entry.matrix = tables.matrices.Add(*transform);
      return true;
    }
  }
  return false;
}

void MeshSharing::Record(const MeshEntry& entry) {
  Index(entry);
  if (entry.IsDerived()) ++duplicatesFound_;
}

void MeshSharing::Index(const MeshEntry& entry) {
  if (entry.IsDerived()) byBase_[entry.base].push_back(entry.key);
  // The default mesh can't be a base: its key is what marks a mesh as not derived.
  if (entry.digest != 0 && entry.key != kEmptyMesh) byDigest_[entry.digest].push_back(entry.key);
}

void MeshSharing::HandOverDerivedMeshes(const MeshEntry& base) {
  if (CountDerivedMeshes(base.key) == 0) return;

  ModelTables& tables = model_.Tables();
  const MeshKey hidden = tables.meshes.NextKey();
  std::vector<MeshKey>& handedOver = byBase_[hidden];
  tables.meshes.Add(MeshEntry{.key = hidden,
                              .materials = base.materials,
                              .materialMaps = base.materialMaps,
                              .box = base.box,
                              .payloadOffset = base.payloadOffset,
                              .digest = base.digest,
                              .elementKinds = base.elementKinds});

  // The list under `hidden` is new and empty, so the swap leaves the old base with a count of 0.
  // An unordered_map keeps references valid when it grows.
  handedOver.swap(byBase_.at(base.key));
  for (const MeshKey key : handedOver) {
    MeshEntry* derived = tables.FindMesh(key);
    // A listed mesh may have changed since, so only those that still name this base are moved.
    if (derived != nullptr && derived->base == base.key) derived->base = hidden;
  }
  if (const auto listed = byDigest_.find(base.digest); listed != byDigest_.end()) {
    const auto place = std::ranges::find(listed->second, base.key);
    // Later meshes with this digest must be compared with the old content, which the hidden entry
    // now stands for.
    if (place != listed->second.end()) *place = hidden;
  }
}

void MeshSharing::ForgetDerivedMesh(const MeshEntry& derived) noexcept {
  const auto listed = byBase_.find(derived.base);
  if (listed == byBase_.end()) return;
  std::vector<MeshKey>& siblings = listed->second;
  // The order of siblings carries no meaning, so the last key can fill the gap.
  const auto place = std::ranges::find(siblings, derived.key);
  if (place == siblings.end()) return;
  *place = siblings.back();
  siblings.pop_back();
}

size_t MeshSharing::CountDerivedMeshes(MeshKey base) const {
  const auto listed = byBase_.find(base);
  return listed != byBase_.end() ? listed->second.size() : 0;
}

}  // namespace ZR::Store
