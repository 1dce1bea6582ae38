/*
 * Walks a representation item by its type. WalkRepresentationItem reports the general event pair
 * and WalkByType picks the walk that reports the specific pair inside it, then goes on to the
 * topology or tessellation. Sets lead back to WalkRepresentationItem for their members. Leave
 * events follow even when the content fails, since visitors such as TransformationVisitor pop on
 * leaving what they pushed on entering.
 */
#include "traversal/walks/item_walk.h"

#include "traversal/walks/nesting_guard.h"
#include "traversal/walks/tessellation_walk.h"
#include "traversal/walks/topology_walk.h"

namespace ZR {
namespace {

Status WalkBrepContent(const RiBrepModelHolder& model, VisitorContainer& container) {
  // The topology goes first, and its failure skips the tessellation.
  const Status status = WalkBrepData(BrepDataHolder(model->brepData), container);
  if (Failed(status)) return status;

  HostRecord<RepresentationItemData> item = ReadTessellatedItem(model.GetEntity());
  if (!item) return item.Status();
  WalkTess3D(Tess3DHolder(item->tessellation), container);
  // Releases the record by hand once the tessellation has been walked, so that a failure to
  // release becomes the result.
  return item.Release();
}

Status WalkCurve(const RiCurveHolder& curve, VisitorContainer& container) {
  container.EnterRiCurve(curve);
  // Unlike a B-rep model, a curve has its tessellation walked before its topology, and the result
  // is that of the leave event.
  WalkTess3DWire(Tess3DWireHolder(curve.item->tessellation), container);
  WalkSingleWireBody(SingleWireBodyHolder(curve.curve->wireBody), container);
  return container.LeaveRiCurve(curve);
}

Status WalkPointSet(const RiPointSetHolder& points, VisitorContainer& container) {
  container.EnterRiPointSet(points);
  return container.LeaveRiPointSet(points);
}

// Walks the tessellation of an item that is nothing more than that.
template <typename Holder>
Status WalkTessellationOf(Entity entity, void (*walk)(const Holder&, VisitorContainer&),
                          VisitorContainer& container) {
  // The record has to stay alive during the walk, as the tessellation handle is read from it. If
  // the read fails, nothing is walked and the status tells why. Holder is deduced from the walk
  // function, so WalkTess3D selects the 3D holder.
  const HostRecord<RepresentationItemData> item(entity);
  if (item) walk(Holder(item->tessellation), container);
  return item.Status();
}

Status WalkPolyBrepModel(const RiPolyBrepModelHolder& model, VisitorContainer& container) {
  container.EnterRiPolyBrepModel(model);
  const Status status = WalkTessellationOf(model.GetEntity(), WalkTess3D, container);
  container.LeaveRiPolyBrepModel(model);
  return status;
}

Status WalkPolyWire(const EntityHolder& wire, VisitorContainer& container) {
  container.EnterRiPolyWire(wire);
  const Status status = WalkTessellationOf(wire.GetEntity(), WalkTess3DWire, container);
  container.LeaveRiPolyWire(wire);
  return status;
}

// Members are walked while the set's own events are still open, so TransformationVisitor places
// them relative to the set. Their statuses are dropped: a set of three whose second member fails
// still walks the third.
Status WalkSet(Entity entity, VisitorContainer& container) {
  const NestingGuard guard(container, entity);
  // A refused set gives an error and no set events, though the general pair around it is still
  // reported.
  if (!guard) return Status::Error;

  // The occurrence is the one that WalkPart made current before it began the part.
  const RiSetHolder set(entity, container.GetCurrentOccurrence());
  container.EnterRiSet(set);
  for (Entity member : set->Items()) {
    WalkRepresentationItem(RepresentationItemHolder(member), container);
  }
  return container.LeaveRiSet(set);
}

Status WalkCoordinateSystem(const RiCoordinateSystemHolder& system, VisitorContainer& container) {
  container.EnterRiCoordinateSystem(system);
  return container.LeaveRiCoordinateSystem(system);
}

Status WalkByType(Entity item, VisitorContainer& container) {
  switch (TypeOf(item)) {
    case EntityType::BrepModel: return WalkBrepModel(RiBrepModelHolder(item), container);
    case EntityType::Curve: return WalkCurve(RiCurveHolder(item), container);
    case EntityType::PointSet: return WalkPointSet(RiPointSetHolder(item), container);
    case EntityType::PolyBrepModel:
      return WalkPolyBrepModel(RiPolyBrepModelHolder(item), container);
    case EntityType::PolyWire: return WalkPolyWire(EntityHolder(item), container);
    case EntityType::Set: return WalkSet(item, container);
    case EntityType::CoordinateSystem:
      return WalkCoordinateSystem(RiCoordinateSystemHolder(item), container);
    // Other types are no failure; they are reported by the general pair alone.
    default: return Status::Ok;
  }
}

}  // namespace

Status WalkRepresentationItem(const RepresentationItemHolder& item, VisitorContainer& container) {
  container.EnterRepresentationItem(item);
  const Status status = WalkByType(item.GetEntity(), container);
  container.LeaveRepresentationItem(item);
  // This is the status of the content; what the leave event returns is not passed on.
  return status;
}

Status WalkBrepModel(const RiBrepModelHolder& model, VisitorContainer& container) {
  container.EnterRiBrepModel(model);
  const Status status = WalkBrepContent(model, container);
  container.LeaveRiBrepModel(model);
  return status;
}

}  // namespace ZR
