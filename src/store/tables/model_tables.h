#pragma once

#include <cstdint>
#include <span>

#include "store/tables/entries.h"
#include "store/tables/key_table.h"

namespace ZR::Store {

using MeshTable = KeyTable<MeshKey, MeshOrSelector, 0>;
using ImageTable = KeyTable<ImageKey, ImageEntry, 1>;
using InstanceTable = KeyTable<InstanceKey, InstanceEntry, 1>;

// Everything that a model's digest records: one table for each kind of entity.
struct ModelTables {
  MeshTable meshes;
  KeyTable<MaterialKey, MaterialEntry, 0> materials;
  KeyTable<LinePatternKey, LinePattern, 0> linePatterns;
  KeyTable<MatrixKey, Matrix3x4, 0> matrices;
  KeyTable<ViewKey, ViewEntry, 0> views;
  ImageTable images;
  KeyTable<DataKey, KeyedDataEntry, 1> keyedData;
  KeyTable<GroupKey, GroupEntry, 1> groups;
  KeyTable<MaterialMapKey, MaterialMapEntry, 1> materialMaps;
  KeyTable<PolyPolygonKey, PolyPolygon, 1> polyPolygons;
  KeyTable<ClipRegionKey, ClipRegion, 1> clipRegions;
  InstanceTable instances;
  KeyTable<IncludeKey, IncludeEntry, 1> includes;
  OrderedTable<uint32_t, IncludedModel> includedModels;  // by `IncludeEntry::includedModelId`
  OrderedTable<InstanceOverrideKey, InstanceOverride, IdPairHash> instanceOverrides;

  // Null for a key that names nothing, or the other of the two.
  MeshEntry* FindMesh(MeshKey key);
  const MeshEntry* FindMesh(MeshKey key) const;
  const MeshSelector* FindSelector(MeshKey key) const;

  // Each throws "Used an invalid MeshKey" or its like for a key that names nothing.
  const Matrix3x4& GetMatrix(MatrixKey key) const;
  void CheckMeshKey(MeshKey key) const;
  void CheckMaterialKey(MaterialKey key) const;
  void CheckMaterialMapKey(MaterialMapKey key) const;
  void CheckLinePatternKey(LinePatternKey key) const;
  void CheckMatrixKey(MatrixKey key) const;
  void CheckImageKey(ImageKey key) const;
  void CheckPolyPolygonKey(PolyPolygonKey key) const;
  void CheckClipRegionKey(ClipRegionKey key) const;
  void CheckInstanceKey(InstanceKey key) const;
  void CheckViewKey(ViewKey key) const;
  void CheckDataKey(DataKey key) const;
};

}  // namespace ZR::Store
