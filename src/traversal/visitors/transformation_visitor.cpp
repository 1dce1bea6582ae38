/*
 * Turns the placement of what the walk enters into global matrices and takes over units on the
 * way. The enter methods for placed entities end in PushMatrix, which sets the current matrix and
 * then grows the stack; the matching leave methods drop the top again. A placement that is null or
 * can't be read still pushes a matrix, because a missing push would make the later pop remove the
 * parent's.
 */
#include "traversal/visitors/transformation_visitor.h"

#include <cmath>

#include "host/owned_entity.h"
#include "traversal/walks/occurrences.h"

namespace ZR {

template <typename Record>
void TransformationVisitor::TakeUnit(const Record& record) {
  // A record without a unit leaves the earlier one in force, and leaving an occurrence does not
  // bring the previous unit back.
  if (record.hasUnit == 0) return;
  isUnitKnown_ = true;
  unit_ = record.unit;
}

Status TransformationVisitor::EnterModelFile(const ModelFileHolder& modelFile) {
  TakeUnit(*modelFile);
  return Status::Ok;
}

Status TransformationVisitor::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  TakeUnit(*occurrence);
  Entity location;
  FindOccurrenceLocation(*occurrence, location);
  PushTransformation(location);
  return Status::Ok;
}

Status TransformationVisitor::EnterRepresentationItem(const RepresentationItemHolder& item) {
  return PushCoordinateSystem(item->coordinateSystem);
}

Status TransformationVisitor::EnterRiCoordinateSystem(const RiCoordinateSystemHolder& system) {
  PushTransformation(system->transformation);
  return Status::Ok;
}

// The reference point is added before scaling. With scale 2 and reference (3, 4) the origin is (6,
// 8), so the point (1, 1) lands on (8, 10). Depth is not scaled here, unlike in a view.
Status TransformationVisitor::EnterDrawingSheet(const DrawingSheetHolder& sheet) {
  const double scale = sheet->scale;
  const Vector2dData& reference = sheet->referencePoint;
  PushInDrawing(Matrix4::FromAxes({scale, 0, 0}, {0, scale, 0}, {0, 0, 1},
                                  {scale * reference.x, scale * reference.y, 0}));
  return Status::Ok;
}

// Scales and turns about the view's origin, then shifts by its position, which is not scaled.
// Scale 2, origin (1, 0) and position (10, 5) give the translation (12, 5). The angle is in
// radians, as std::cos takes it.
Status TransformationVisitor::EnterDrawingView(const DrawingViewHolder& view) {
  const double scale = view->scale;
  const double cosine = scale * std::cos(view->angle);
  const double sine = scale * std::sin(view->angle);
  const Vec3d origin = {scale * view->origin.x + view->position.x,
                        scale * view->origin.y + view->position.y, 0};
  PushInDrawing(Matrix4::FromAxes({cosine, sine, 0}, {-sine, cosine, 0}, {0, 0, scale}, origin));
  return Status::Ok;
}

Status TransformationVisitor::EnterDrawingBlock(const DrawingBlockBasicHolder& block) {
  const HostRecord<RepresentationItemData> item(block.GetEntity());
  // Pushes before the item's status is looked at, so that leaving the block finds a matrix to pop
  // even after a failed read.
  const Status status = PushCoordinateSystem(item->coordinateSystem);
  return item ? status : item.Status();
}

TransformationHolder TransformationVisitor::NewTopTransformation() const {
  auto record = GeneralTransformationData();
  record.matrix = current_.elements;
  OwnedEntity entity;
  Host().KVXMiscGeneralTransformationCreate(&record, entity.Receive());

  TransformationHolder holder(entity.Get());
  holder.SetGlobalMatrix(GetTopMatrix());
  return holder;
}

// While SetCurrentMatrix runs, an override still sees the parent's matrix on top; OnMatrixPushed
// already sees the new one.
void TransformationVisitor::PushMatrix(const Matrix4& global, const Matrix4& current) {
  SetCurrentMatrix(current);
  stack_.push_back(global);
  OnMatrixPushed(stack_.back());
}

Status TransformationVisitor::PopMatrix() {
  // The last matrix is never removed, since GetTopMatrix reads the back of the stack unchecked.
  if (stack_.size() > 1) stack_.pop_back();
  return Status::Ok;
}

void TransformationVisitor::PushTransformation(Entity transformation) {
  // Without a transformation the parent's global matrix is pushed a second time, with the identity
  // as the local one.
  if (!transformation) return PushMatrix(GetTopMatrix(), Matrix4());

  TransformationHolder holder(transformation);
  holder.SetParent(GetTopMatrix());
  PushMatrix(holder.GetGlobalMatrix(), holder.GetLocalMatrix());
}

Status TransformationVisitor::PushCoordinateSystem(Entity system) {
  const HostRecord<RiCoordinateSystemData> record(system);
  PushTransformation(record->transformation);
  return record.Status();
}

void TransformationVisitor::PushInDrawing(const Matrix4& local) {
  const Matrix4 global = GetTopMatrix() * local;
  PushMatrix(global, global);
}

}  // namespace ZR
