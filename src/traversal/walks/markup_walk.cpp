/*
 * Reports annotations, markups and views as nested pairs of events. An annotation is sent on by
 * type: a set leads back to WalkAnnotationEntity for its members, and an item leads to WalkMarkup.
 * The general pair encloses the specific one, so a visitor can listen to either level.
 */
#include "traversal/walks/markup_walk.h"

#include "traversal/walks/nesting_guard.h"

namespace ZR {
namespace {

void WalkAnnotationSet(Entity entity, VisitorContainer& container) {
  const NestingGuard guard(container, entity);
  // The guard stays alive while the members are walked, as a set may hold further sets. A refused
  // set gets no events of its own.
  if (!guard) return;

  const AnnotationSetHolder set(entity);
  container.EnterAnnotationSet(set);
  for (Entity member : set->Annotations()) WalkAnnotationEntity(EntityHolder(member), container);
  container.LeaveAnnotationSet(set);
}

void WalkAnnotationItem(const AnnotationItemHolder& item, VisitorContainer& container) {
  container.EnterAnnotationItem(item);
  // An item without a markup is still entered and left.
  if (item->markup) WalkMarkup(MarkupHolder(item->markup), container);
  container.LeaveAnnotationItem(item);
}

void WalkAnnotationByType(Entity annotation, EntityType type, VisitorContainer& container) {
  if (type == EntityType::AnnotationSet) {
    WalkAnnotationSet(annotation, container);
  } else if (type == EntityType::AnnotationItem) {
    WalkAnnotationItem(AnnotationItemHolder(annotation), container);
  } else if (type == EntityType::AnnotationReference) {
    const AnnotationReferenceHolder reference(annotation);
    container.EnterOtherEntity(reference);
    container.LeaveOtherEntity(reference);
  }
}

// A markup of any other type gets no second pair and is known only by the general one.
void WalkMarkupByType(Entity markup, VisitorContainer& container) {
  const EntityType type = TypeOf(markup);
  if (type == EntityType::MarkupDatum) {
    const MarkupDatumHolder datum(markup);
    container.EnterMarkupDatum(datum);
    container.LeaveMarkupDatum(datum);
  } else if (type == EntityType::MarkupGdt) {
    const MarkupGDTHolder gdt(markup);
    container.EnterMarkupGDT(gdt);
    container.LeaveMarkupGDT(gdt);
  } else if (type == EntityType::MarkupDimension) {
    const MarkupDimensionHolder dimension(markup);
    container.EnterMarkupDimension(dimension);
    container.LeaveMarkupDimension(dimension);
  }
}

}  // namespace

Status WalkAnnotationEntity(const EntityHolder& annotation, VisitorContainer& container) {
  container.EnterAnnotationEntity(annotation);
  EntityType type = EntityType::Unknown;
  // Asks the host directly instead of using TypeOf, because the status is needed as the result. If
  // the query fails, the annotation is still entered and left, with nothing in between. Failures
  // further down, such as a refused set, do not show in this status.
  const Status status = Host().KVXEntityGetType(annotation.GetEntity(), &type);
  if (!Failed(status)) WalkAnnotationByType(annotation.GetEntity(), type, container);
  container.LeaveAnnotationEntity(annotation);
  return status;
}

void WalkMarkup(const MarkupHolder& markup, VisitorContainer& container) {
  container.EnterMarkup(markup);
  WalkMarkupByType(markup.GetEntity(), container);
  container.LeaveMarkup(markup);
}

void WalkMarkupView(const MarkupViewHolder& view, VisitorContainer& container) {
  container.EnterMarkupView(view);
  container.LeaveMarkupView(view);
}

}  // namespace ZR
