#pragma once

#include <string_view>
#include <unordered_map>

#include "traversal/visitor_container.h"
#include "zr/base/vec3.h"
#include "zr/store/scene.h"

namespace ZR {

class TransformationVisitor;

// The entities that markup views move to a coordinate system, each with the scale of its axes in
// the whole model. A scale is 0 until it is measured.
using TargetScaleTable = std::unordered_map<Entity, Vec3d>;

// A view's target matrix must not carry the scale of the occurrence that it moves. One of these
// visitors finds the targets on the first walk, and another measures them on the second.
class ViewTargetScaleVisitor final : public VisitorBase {
 public:
  static constexpr std::string_view kName = "ViewTargetScale";

  enum class Walk { First, Second };

  // The two visitors of a conversion borrow the same table.
  ViewTargetScaleVisitor(Walk walk, VisitorContainer& owner, TargetScaleTable& table)
      : VisitorBase(kName, &owner), walk_(walk), table_(table) {}

  Status EnterMarkupView(const MarkupViewHolder& view) override;
  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;

  // Divides each axis, and the translation along it, by the target's scale. The matrix stays as it
  // is when the entity is no target or has a scale of 0.
  void ApplyViewTargetScale(Entity target, Store::Matrix3x4& matrix) const;

 private:
  Walk walk_;
  TargetScaleTable& table_;
  Peer<TransformationVisitor> transformation_{Owner()};
};

}  // namespace ZR
