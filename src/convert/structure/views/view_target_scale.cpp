/*
 * Two walks fill one shared table. The first enters a zero scale for each entity that a root-level
 * view's linked items tie to a coordinate system, and the second overwrites it with the axis
 * scales of the top matrix. ApplyViewTargetScale reads the result, so it changes nothing before
 * the second walk has measured the target.
 */
#include "convert/structure/views/view_target_scale.h"

#include "host/records/references.h"
#include "traversal/visitors/transformation_visitor.h"

namespace ZR {

Status ViewTargetScaleVisitor::EnterMarkupView(const MarkupViewHolder& view) {
  const bool isOfRoot = Owner().GetOccurrenceDepth() == 1;
  if (walk_ != Walk::First || !isOfRoot) return Status::Ok;

  for (const Entity item : view->LinkedItems()) {
    const HostRecord<EntityReferenceData> reference(item);
    if (reference->entity && reference->coordinateSystem) table_[reference->entity] = {};
  }
  return Status::Ok;
}

Status ViewTargetScaleVisitor::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  if (walk_ != Walk::Second || !transformation_) return Status::Ok;

  if (const auto target = table_.find(occurrence.GetEntity()); target != table_.end()) {
    target->second = transformation_->GetTopMatrix().GetAxisScales();
  }
  return Status::Ok;
}

void ViewTargetScaleVisitor::ApplyViewTargetScale(Entity target, Store::Matrix3x4& matrix) const {
  const auto found = table_.find(target);
  if (found == table_.end()) return;
  const Vec3d scale = found->second;
  if (scale.x == 0 || scale.y == 0 || scale.z == 0) return;

  // Each axis has three consecutive elements and the translation follows in 9 to 11. With a scale
  // of (2, 1, 1), elements 0, 1, 2 and 9 are halved and the rest keep their values.
  constexpr size_t kTranslation = 9;
  for (size_t axis = 0; axis < 3; ++axis) {
    for (size_t row = 0; row < 3; ++row) matrix[3 * axis + row] /= scale[axis];
    matrix[kTranslation + axis] /= scale[axis];
  }
}

}  // namespace ZR
