#pragma once

#include <algorithm>
#include <cstdint>

#include "store/tables/model_tables.h"

namespace ZR::Store {

// The index of the mesh that a selector stands for at a mesh level.
inline uint32_t ChoiceAtLevel(const MeshSelector& selector, uint32_t meshLevel) {
  return std::min(static_cast<uint32_t>(selector.size() - 1), meshLevel);
}

// The mesh that holds the data of `mesh`: its base, or itself.
inline const MeshEntry& ResolveBaseMesh(const ModelTables& tables, const MeshEntry& mesh) {
  return mesh.IsDerived() ? *tables.FindMesh(mesh.base) : mesh;
}

// Whether the data of `mesh` hold faces. A derived mesh is never packed, so its base tells.
inline bool HasFaces(const ModelTables& tables, const MeshEntry& mesh) {
  return (ResolveBaseMesh(tables, mesh).elementKinds & ElementKinds::kFaces) != 0;
}

inline bool HasUsableLevel(const MeshEntry& mesh) {
  return std::ranges::any_of(mesh.levels, &MeshBlobEntry::IsUsable);
}

// The mesh that an instance is judged and measured by: its own, or the first of its selector.
inline const MeshEntry* FindFirstMesh(const ModelTables& tables, const InstanceEntry& instance) {
  const MeshSelector* selector = tables.FindSelector(instance.mesh);
  return tables.FindMesh(selector != nullptr ? selector->front() : instance.mesh);
}

inline bool HasMeshData(const ModelTables& tables, const InstanceEntry& instance) {
  const MeshEntry* mesh = FindFirstMesh(tables, instance);
  return mesh != nullptr && HasUsableLevel(ResolveBaseMesh(tables, *mesh));
}

}  // namespace ZR::Store
