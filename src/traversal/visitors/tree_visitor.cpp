#include "traversal/visitors/tree_visitor.h"

namespace ZR {

Status TreeVisitor::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  const Entity entity = occurrence.GetEntity();
  if (detectRepeats_ && Owner().FindVisited(entity)) occurrence.alreadyInstantiated = true;
  Owner().MarkVisited(entity, entity);
  return Status::Ok;
}

Status TreeVisitor::EnterMarkupView(const MarkupViewHolder& view) {
  Owner().MarkVisited(view.GetEntity(), view.GetEntity());
  return Status::Ok;
}

}  // namespace ZR
