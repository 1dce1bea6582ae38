/*
 * Marks entities as visited in the container, whose answer also tells whether an occurrence has
 * been entered before.
 */
#include "traversal/visitors/tree_visitor.h"

namespace ZR {

Status TreeVisitor::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  const Entity entity = occurrence.GetEntity();
  // MarkVisited stands first in the condition so that the occurrence is marked even when repeats
  // are not detected.
  if (!Owner().MarkVisited(entity, entity) && detectRepeats_) occurrence.alreadyInstantiated = true;
  return Status::Ok;
}

Status TreeVisitor::EnterMarkupView(const MarkupViewHolder& view) {
  Owner().MarkVisited(view.GetEntity(), view.GetEntity());
  return Status::Ok;
}

}  // namespace ZR
