#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "store/payload/payloads.h"
#include "store/sharing/mesh_matching.h"

namespace ZR::Store {

// Finds the stored mesh that a new one can be derived from, and knows which meshes are derived.
class MeshSharing {
 public:
  // Indexes the meshes that the model has.
  explicit MeshSharing(ModelImpl& model);

  // Makes the new mesh's entry a derived mesh, with a new matrix where it needs one. Otherwise it
  // gives the entry a digest, if the mesh is fit to be the base of later ones.
  void FindDuplicate(const MeshRecord& mesh, const PointSurvey& survey, MeshEntry& entry);

  // Takes note of an entry that is about to be put in the model.
  void Record(const MeshEntry& entry);

  // Called before a mesh gets new content. What is derived from it moves to a hidden copy of it.
  void HandOverDerivedMeshes(const MeshEntry& base);

  // Called for a derived mesh that is about to get new content.
  void ForgetDerivedMesh(const MeshEntry& derived) noexcept;

  size_t CountDerivedMeshes(MeshKey base) const;
  uint32_t DuplicatesFound() const { return duplicatesFound_; }

 private:
  void Index(const MeshEntry& entry);
  bool DeriveFromAny(const std::vector<MeshKey>& candidates, const MeshRecord& mesh,
                     const ReferencePoints& reference, MeshEntry& entry);

  ModelImpl& model_;
  // A key stays listed when its mesh is replaced or fails to be stored, so each is looked up anew.
  std::unordered_map<uint64_t, std::vector<MeshKey>> byDigest_;
  std::unordered_map<MeshKey, std::vector<MeshKey>, IdHash> byBase_;
  MeshPayload candidate_;
  uint32_t duplicatesFound_ = 0;
};

}  // namespace ZR::Store
