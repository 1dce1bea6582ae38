/*
 * Looks up a model's entities by key and settles what happens when a key names nothing. The Find
 * methods give null and leave that case to the caller, while GetMatrix and the Check methods share
 * one helper that throws.
 */
#include "store/tables/model_tables.h"

#include <string>

#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// The result refers to the value inside the table, so it must not outlive that entry.
template <typename Table, typename K>
const auto& GetOrThrow(const Table& table, K key, const char* keyType) {
  const auto* value = table.Find(key);
  if (value == nullptr) throw Exception(std::string("Used an invalid ") + keyType);
  return *value;
}

}  // namespace

// KeyTable::NextKey gets here before Add inserts anything. Its counter has 64 bits, so loading key
// 0xFFFFFFFF moves it to 2^32, and the next Add throws instead of wrapping to 0.
void ThrowOutOfKeys() { throw Exception("The model has run out of keys."); }

// Null means either that the key is unknown or that it names a selector.
MeshEntry* ModelTables::FindMesh(MeshKey key) {
  MeshOrSelector* found = meshes.Find(key);
  return found != nullptr ? found->AsMesh() : nullptr;
}

const MeshEntry* ModelTables::FindMesh(MeshKey key) const {
  const MeshOrSelector* found = meshes.Find(key);
  return found != nullptr ? found->AsMesh() : nullptr;
}

const MeshSelector* ModelTables::FindSelector(MeshKey key) const {
  const MeshOrSelector* found = meshes.Find(key);
  return found != nullptr ? found->AsSelector() : nullptr;
}

const Matrix3x4& ModelTables::GetMatrix(MatrixKey key) const {
  return GetOrThrow(matrices, key, "MatrixKey");
}

// A selector's key passes too, so FindMesh may still give null afterwards.
void ModelTables::CheckMeshKey(MeshKey key) const { GetOrThrow(meshes, key, "MeshKey"); }

void ModelTables::CheckMaterialKey(MaterialKey key) const {
  GetOrThrow(materials, key, "MaterialKey");
}

void ModelTables::CheckMaterialMapKey(MaterialMapKey key) const {
  GetOrThrow(materialMaps, key, "MaterialMapKey");
}

void ModelTables::CheckLinePatternKey(LinePatternKey key) const {
  GetOrThrow(linePatterns, key, "LinePatternKey");
}

void ModelTables::CheckMatrixKey(MatrixKey key) const { GetMatrix(key); }

void ModelTables::CheckImageKey(ImageKey key) const { GetOrThrow(images, key, "ImageKey"); }

void ModelTables::CheckPolyPolygonKey(PolyPolygonKey key) const {
  GetOrThrow(polyPolygons, key, "PolyPolygonKey");
}

void ModelTables::CheckClipRegionKey(ClipRegionKey key) const {
  GetOrThrow(clipRegions, key, "ClipRegionKey");
}

void ModelTables::CheckInstanceKey(InstanceKey key) const {
  GetOrThrow(instances, key, "InstanceKey");
}

void ModelTables::CheckViewKey(ViewKey key) const { GetOrThrow(views, key, "ViewKey"); }

void ModelTables::CheckDataKey(DataKey key) const { GetOrThrow(keyedData, key, "DataKey"); }

}  // namespace ZR::Store
