// The events of everything that has a mesh: items, drawing blocks and markups.

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "convert/structure/instances/instance_tree_builder.h"
#include "host/records/graphics.h"
#include "traversal/visitors/brep_visitors.h"

namespace ZR {
namespace {

// Gives kNoIndex when the entity has no graphics or their record cannot be read.
uint32_t LayerOf(Entity entity) {
  const HostRecord<RootBaseWithGraphicsData> base(entity);
  if (!base->graphics) return kNoIndex;
  const HostRecord<GraphicsData> graphics(base->graphics);
  return graphics ? graphics->layerIndex : kNoIndex;
}

}  // namespace

Status InstanceTreeBuilder::EnterRiBrepModel(const RiBrepModelHolder& model) {
  KeepProperties(model.GetEntity());
  // On a repeated walk the meshes are recalled, not built, so the edge flags are set only while
  // they are being built.
  if (meshes_ && !reuse_) meshes_->SetBrepEdgeFlags(FindBrepEdgeFlags(model->brepData));
  return Status::Ok;
}

Status InstanceTreeBuilder::EnterRiPolyBrepModel(const RiPolyBrepModelHolder& model) {
  KeepProperties(model.GetEntity());
  return Status::Ok;
}

Status InstanceTreeBuilder::LeaveRiBrepModel(const RiBrepModelHolder& model) {
  // Only this event passes B-rep data, so only these instances are noted for the markups that
  // point at faces and edges.
  return EmitGeometry({.entity = model.GetEntity(), .brepData = model->brepData});
}

Status InstanceTreeBuilder::LeaveRiPolyBrepModel(const RiPolyBrepModelHolder& model) {
  return EmitGeometry({.entity = model.GetEntity()});
}

Status InstanceTreeBuilder::LeaveRiCoordinateSystem(const RiCoordinateSystemHolder& system) {
  return EmitGeometry({.entity = system.GetEntity()});
}

Status InstanceTreeBuilder::LeaveRiCurve(const RiCurveHolder& curve) {
  return EmitGeometry({.entity = curve.GetEntity()});
}

Status InstanceTreeBuilder::LeaveRiPointSet(const RiPointSetHolder& points) {
  return EmitGeometry({.entity = points.GetEntity()});
}

Status InstanceTreeBuilder::LeaveRiPolyWire(const EntityHolder& wire) {
  return EmitGeometry({.entity = wire.GetEntity()});
}

Status InstanceTreeBuilder::LeaveDrawingBlockGroup(const DrawingBlockBasicHolder& group) {
  // The fills of a background group are not merged with their neighbours.
  return EmitGeometry({.entity = group.GetEntity(), .mergeFills = !group.isBackground});
}

Status InstanceTreeBuilder::LeaveMarkup(const MarkupHolder& markup) {
  // A markup that is skipped here leaves no extent either, so the lookups of its box and matrix
  // give null.
  if (!convertMarkups_) return Status::Ok;
  return EmitGeometry({.entity = markup.GetEntity(), .isMarkup = true});
}

void InstanceTreeBuilder::KeepProperties(Entity item) {
  // The values of the first walk stay in the table and serve the later occurrences of the part.
  if (reuse_ || !meshes_) return;
  if (const auto& computed = meshes_->GetItem().properties) {
    properties_[item] = {computed->centreOfGravity.ToVec3(), computed->area, computed->volume};
  }
}

// The item waits until its owner is left. Its fills, hatches and pictures are placed at once.
Status InstanceTreeBuilder::EmitGeometry(const Geometry& geometry) {
  // Outside any open owner there is no list to hold the item, and without the three peers its
  // mesh, matrix and materials are unknown.
  if (open_.IsEmpty() || !meshes_ || !matrices_ || !materials_) return Status::Ok;

  // A repeated walk finds the mesh by entity in the open collection. If nothing was kept for it,
  // the item is dropped together with its fills.
  const std::optional<CollectedMesh> mesh =
      reuse_ ? open_.Recall(geometry.entity) : CollectMesh(geometry);
  // The mesh is tested first, so that a markup without one is not marked as placed.
  if (!mesh || !MarkFirstPlacement(geometry)) return Status::Ok;
  // The matrices and materials are read now, because the peers hold them for the current item
  // while the instance is inserted only when the owner is left.
  open_.Add(Place(geometry, *mesh));

  const BuiltItem& built = meshes_->GetItem();
  fills_.EmitSolidFills(built.solidFills, geometry.mergeFills, LayerOf(geometry.entity));
  fills_.EmitHatches(built.hatchFills);
  fills_.EmitPictures(built.pictures, matrices_->GetMatrixInUse());
  return Status::Ok;
}

CollectedMesh InstanceTreeBuilder::CollectMesh(const Geometry& geometry) {
  const BuiltItem& built = meshes_->GetItem();
  const CollectedMesh mesh{.entity = geometry.entity,
                           .mesh = built.mesh,
                           .companion = built.remainder ? built.remainder->mesh : Store::kEmptyMesh,
                           .modifiers = built.modifiers,
                           .box = built.box,
                           .secondBox = built.placedBox};
  // Kept in the owner's collection, where Recall finds it when the part is walked again.
  open_.Keep(mesh);
  return mesh;
}

// A markup that the walk meets again where it has been placed, through a second annotation or the
// list of a further prototype, is not placed again. Every other use places it anew.
bool InstanceTreeBuilder::MarkFirstPlacement(const Geometry& geometry) {
  // The insertion fails for a pair that is already in the set. A markup met twice at place 4 is
  // placed once, and meeting it at place 5 places it again. Other geometry never enters the set.
  return !geometry.isMarkup ||
         placedMarkups_.insert({geometry.entity, CurrentOccurrence().place}).second;
}

// Joins the mesh, which may come from an earlier walk, with what this walk has found.
PendingItem InstanceTreeBuilder::Place(const Geometry& geometry, const CollectedMesh& mesh) const {
  const BuiltItem& built = meshes_->GetItem();
  const Matrix4& global = matrices_->GetGlobalMatrix();
  const Store::MaterialKey lines = materials_->GetLineMaterial();

  // Mesh, modifiers and box come from the collected mesh, while the matrix, materials and
  // visibility belong to this occurrence. The world box uses the global matrix: a box from 0 to 1
  // in x, shifted by 10, becomes 10 to 11. The record gets the local matrix instead.
  PendingItem item{.entity = geometry.entity,
                   .brepData = geometry.brepData,
                   .instance = {.mesh = mesh.mesh,
                                .matrix = matrices_->GetMatrixKey(),
                                .materials = {materials_->GetFaceMaterial(), lines, lines},
                                .materialMaps = {built.faceMaterialMap, built.lineMaterialMap},
                                .flags = InstanceFlagsFor(materials_->IsVisible()),
                                .modifiers = mesh.modifiers},
                   .localMatrix = matrices_->GetLocalMatrix(),
                   .worldBox = global.TransformBox(mesh.box)};

  if (geometry.isMarkup) {
    // The place is stored with the item, since the extent is filed under it only later, when the
    // instances are emitted.
    item.markup = std::make_unique<PendingItem::Markup>(
        PendingItem::Markup{global, mesh.secondBox, CurrentOccurrence().place});
  }
  if (built.remainder) {
    item.companion = std::make_unique<MarkupRemainder>(*built.remainder);
    // The remainder is copied from the current item, but its mesh must be the collected one, which
    // on a repeated walk comes from the first.
    item.companion->mesh = mesh.companion;
  }
  return item;
}

}  // namespace ZR
