// The operations of Model on instances, matrices, views and clip regions.

#include <numeric>

#include "store/model_impl.h"
#include "store/sharing/value_sharing.h"
#include "zr/store/exception.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

// The mesh key has to be valid, whereas materials, maps and the clip region may each be left at
// their "none" value, which skips the check.
void CheckInstance(const ModelTables& tables, const InstanceRecord& instance) {
  tables.CheckMeshKey(instance.mesh);
  constexpr uint32_t kBothScreenSpaces =
      InstanceModifiers::kScreenSpace | InstanceModifiers::kScreenSpaceAlternate;
  // Comparing with the whole mask, not with zero, lets either modifier through alone and refuses
  // only the two together.
  if ((instance.modifiers & kBothScreenSpaces) == kBothScreenSpaces) {
    throw Exception("More than one ScreenSpace modifier specified.");
  }
  for (const MaterialKey key : instance.materials) {
    if (key != kNoMaterial) tables.CheckMaterialKey(key);
  }
  for (const MaterialMapKey key : instance.materialMaps) {
    if (key != kNoMaterialMap) tables.CheckMaterialMapKey(key);
  }
  if (instance.clipRegion != kNoClipRegion) tables.CheckClipRegionKey(instance.clipRegion);
}

// As many of the points as the loops count.
std::span<const Vec3f> PointsOfLoops(std::span<const uint32_t> loopSizes,
                                     std::span<const Vec3f> points) {
  // The uint64_t start value makes the sum 64 bits wide; in 32 bits, two loops of 0x80000000 would
  // wrap to 0 and pass. Loops of 4 and 3 with 10 points keep the first 7 points; with 6 points
  // they throw.
  const uint64_t count = std::accumulate(loopSizes.begin(), loopSizes.end(), uint64_t{0});
  if (count > points.size()) throw Exception("Fewer points provided than the loops count.");
  return points.first(count);
}

}  // namespace

InstanceKey Model::InsertInstance(const InstanceRecord& instance) {
  ModelImpl& model = Writable();
  CheckInstance(model.Tables(), instance);

  model.MarkDirty();
  model.DiscardStreamBounding();
  InstanceTable& instances = model.Tables().instances;
  // Flag bits outside kAllShown are dropped silently, not refused. The modifiers are stored as
  // given, having passed CheckInstance.
  const InstanceKey key = instances.Add({.key = instances.NextKey(),
                                         .mesh = instance.mesh,
                                         .matrix = instance.matrix,
                                         .materials = instance.materials,
                                         .materialMaps = instance.materialMaps,
                                         .clipRegion = instance.clipRegion,
                                         .flags = instance.flags & InstanceFlags::kAllShown,
                                         .modifiers = instance.modifiers});
  // The attribute can only follow Add, as SetInstanceAttribute looks the key up in the table. Kind
  // 0 stands for no attribute.
  if (instance.attribute.kind != 0) model.SetInstanceAttribute(key, instance.attribute);
  return key;
}

// Replaces the attribute with a heap copy of the one given, or clears it when the kind is 0. The
// key check has to precede the lookup, whose result is dereferenced untested.
void ModelImpl::SetInstanceAttribute(InstanceKey key, const InstanceAttributeData& attribute) {
  CheckWritable();
  tables_.CheckInstanceKey(key);
  MarkDirty();
  tables_.instances.Find(key)->attribute =
      attribute.kind != 0 ? std::make_unique<InstanceAttributeData>(attribute) : nullptr;
}

MatrixKey Model::InsertMatrix(const Matrix3x4& matrix) {
  ModelImpl& model = Writable();
  model.MarkDirty();
  return model.Tables().matrices.Add(matrix);
}

MatrixKey Model::InsertMatrixFromFloats(const std::array<float, 12>& matrix) {
  // The single-precision values are widened first, so both ways of inserting a matrix fill the
  // same table.
  return InsertMatrix(Widen(matrix));
}

void Model::SetView(const ViewCamera& camera, ViewKey view) {
  ModelImpl& model = Writable();
  model.Tables().CheckViewKey(view);
  model.MarkDirty();
  // Only the camera of an existing view is assigned; no view is added here, and an invalid key
  // throws before the model is marked dirty.
  model.Tables().views.Find(view)->camera = camera;
}

PolyPolygonKey Model::InsertPolyPolygon(std::span<const uint32_t> loopSizes,
                                        std::span<const Vec3f> points) {
  ModelImpl& model = Writable();
  // Surplus points are cut off here and never stored. Too few points throw before the model is
  // marked dirty.
  points = PointsOfLoops(loopSizes, points);
  model.MarkDirty();
  return model.Tables().polyPolygons.Add({.loopSizes = {loopSizes.begin(), loopSizes.end()},
                                          .points = {points.begin(), points.end()}});
}

PolyPolygonKey Model::FindOrInsertPolyPolygon(std::span<const uint32_t> loopSizes,
                                              std::span<const Vec3f> points) {
  ValueSharing& sharing = Impl().SharedValues();
  // The search sees the points trimmed just as InsertPolyPolygon trims them, so surplus points
  // can't keep equal polygons apart. A hit returns the earlier key and adds nothing.
  if (const auto shared = sharing.Find(loopSizes, PointsOfLoops(loopSizes, points))) return *shared;
  const PolyPolygonKey key = InsertPolyPolygon(loopSizes, points);
  // Without this, the next call with the same loops and points would not find the polygon just
  // inserted.
  sharing.Record(key);
  return key;
}

ClipRegionKey Model::InsertClipRegion(std::span<const ClipItem> items) {
  ModelImpl& model = Writable();
  // The polygon keys of all items are checked before anything changes, so one bad key leaves the
  // table as it was. An empty list of items passes.
  for (const ClipItem& item : items) {
    for (const PolyPolygonKey key : item.polyPolygons) model.Tables().CheckPolyPolygonKey(key);
  }
  model.MarkDirty();
  return model.Tables().clipRegions.Add({items.begin(), items.end()});
}

}  // namespace ZR::Store
