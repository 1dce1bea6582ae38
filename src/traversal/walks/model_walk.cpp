/*
 * Walks a model file from its occurrences down to parts, items and drawings. OccurrenceWalk
 * replaces recursion with its own stack of frames: Run takes the top frame, enters its next
 * reference or son if there is one, and otherwise leaves it and returns to the frame below. An
 * occurrence's part is walked on entering and its markups just before leaving, after its sons. The
 * container remembers visited entities across these walks, so a shared part is normally walked
 * once.
 */
#include "traversal/walks/model_walk.h"

#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "traversal/entity_tables.h"
#include "traversal/seen_set.h"
#include "traversal/walks/drawing_walk.h"
#include "traversal/walks/item_walk.h"
#include "traversal/walks/markup_walk.h"
#include "traversal/walks/occurrences.h"

namespace ZR {
namespace {

using EntityList = std::span<const Entity> (ProductOccurrenceData::*)() const;

// Calls `walk` for each entity of the occurrence's own list or, when that is empty, of the same
// list in every one of its prototypes.
template <typename Walk>
Status ForOwnOrInherited(const ProductOccurrenceData& occurrence, EntityList list, Walk walk) {
  const std::span<const Entity> own = (occurrence.*list)();
  for (Entity entity : own) walk(entity);
  // One own entity is enough to hide the prototypes' lists. With none, a prototype with two
  // entities whose own prototype has one gives three calls, the nearest prototype's first.
  if (!own.empty()) return Status::Ok;

  SeenSet<Entity> seen;
  // The set of seen prototypes ends a chain that leads back into itself.
  for (Entity next = occurrence.prototype; next && seen.Insert(next);) {
    HostRecord<ProductOccurrenceData> prototype(next);
    if (!prototype) return prototype.Status();
    for (Entity entity : (*prototype.*list)()) walk(entity);
    // Read before the release below, since the field belongs to the record.
    next = prototype->prototype;
    if (const Status status = prototype.Release(); Failed(status)) return status;
  }
  return Status::Ok;
}

// Keeps the open occurrences on the heap, so that the depth of an assembly is not bounded by the
// stack of the host's thread.
class OccurrenceWalk {
 public:
  OccurrenceWalk(VisitorContainer& container, bool expandReferences)
      : container_(container), expandReferences_(expandReferences) {}

  Status Run(Entity root) {
    Enter(Push(root));
    for (;;) {
      Frame& frame = Top();
      // References and sons are entered only while the frame has not failed. After a successful
      // entry the loop starts over, because the new frame is now the top one.
      if (!Failed(frame.status) && (EnterNextReference(frame) || EnterNextSon(frame))) continue;

      const Status status = Leave(frame);
      // Has to be read before Pop, which destroys the frame.
      const bool wasSon = static_cast<bool>(frame.holder.father);
      Pop();
      if (depth_ == 0) return status;
      // Only a son passes its status down to the frame below. A failed son therefore keeps its
      // father from entering further sons and makes the father fail too, whereas a failed
      // prototype or external data does not.
      if (wasSon) {
        Top().status = status;
        container_.SetCurrentOccurrence({});
      }
    }
  }

 private:
  struct Frame {
    explicit Frame(Entity occurrence) : holder(occurrence) {}

    ProductOccurrenceHolder holder;
    std::vector<Entity> sons;
    size_t nextSon = 0;
    Status status = Status::Ok;
  };

  // Grows the deque only at a new greatest depth. For a root with two childless sons, the second
  // son reuses slot 1, which Pop has emptied.
  Frame& Push(Entity occurrence) {
    if (depth_ == frames_.size()) frames_.emplace_back();
    return frames_[depth_++].emplace(occurrence);
  }

  void Pop() { frames_[--depth_].reset(); }

  Frame& Top() { return *frames_[depth_ - 1]; }

  void Enter(Frame& frame) {
    frame.holder.place = container_.MeetPlace();
    const ProductOccurrenceHolder& occurrence = frame.holder;
    // The occurrence counts as open from here until Leave, so it can't be entered again below
    // itself.
    open_.insert(occurrence.GetEntity());
    container_.EnterProductOccurrence(occurrence);

    // When references are expanded, prototypes get frames of their own, so only the occurrence's
    // own part and sons are taken here.
    if (expandReferences_) {
      WalkPart(occurrence->part, occurrence.GetEntity());
      frame.sons.assign(occurrence->Sons().begin(), occurrence->Sons().end());
      return;
    }
    Entity part;
    frame.status = FindPartDefinition(occurrence, part);
    // The enter event has already been reported, so the status is kept in the frame and Run still
    // calls Leave.
    if (Failed(frame.status)) return;
    WalkPart(part, occurrence.GetEntity());
    CollectSons(occurrence, frame.sons);
  }

  void WalkPart(Entity part, Entity occurrence) {
    if (!part) return;
    // Evaluated ahead of the condition so that the part is marked even when shared parts are
    // walked again.
    const bool isFirstVisit = MarkFirstVisit(part);
    container_.SetCurrentOccurrence(occurrence);
    if (isFirstVisit || container_.WalksSharedPartsAgain()) {
      WalkPartDefinition(PartDefinitionHolder(part, occurrence), container_);
    }
    container_.SetCurrentOccurrence({});
  }

  bool MarkFirstVisit(Entity entity) { return container_.MarkVisited(entity, entity); }

  bool EnterNextReference(const Frame& frame) {
    if (!expandReferences_) return false;
    const auto isDue = [&](Entity next) {
      // The test for open occurrences comes first, because MarkFirstVisit changes the container.
      // Since it marks, a reference is due only once, and the next call moves on from the
      // prototype to the external data.
      return next && !open_.contains(next) && MarkFirstVisit(next);
    };
    if (isDue(frame.holder->prototype)) {
      Push(frame.holder->prototype).holder.reachedThroughPrototype = true;
    } else if (isDue(frame.holder->externalData)) {
      Push(frame.holder->externalData).holder.reachedThroughExternalData = true;
    } else {
      return false;
    }
    Enter(Top());
    return true;
  }

  bool EnterNextSon(Frame& father) {
    while (father.nextSon < father.sons.size()) {
      // The index advances before any check, so a skipped son is not tried again. With sons A, B,
      // C and B not to be walked, the calls enter A, then C, then return false. The reference to
      // the father stays valid, as a deque that grows at its end does not move its elements.
      Frame& son = Push(father.sons[father.nextSon++]);
      if (!IsSonToWalk(son.holder)) {
        Pop();
        continue;
      }
      // A son that is already open would contain itself, so the father fails instead of descending
      // forever.
      if (open_.contains(son.holder.GetEntity())) {
        Pop();
        father.status = Status::Error;
        return false;
      }
      son.holder.father = father.holder.GetEntity();
      // Passed on to all descendants, whose views WalkMarkups then leaves out as well.
      son.holder.reachedThroughPrototype = father.holder.reachedThroughPrototype;
      container_.SetCurrentOccurrence(son.holder.father);
      Enter(son);
      return true;
    }
    return false;
  }

  Status Leave(const Frame& frame) {
    // Markups are walked before the leave event, so they fall within the occurrence; a failed
    // occurrence skips them.
    const Status status = Failed(frame.status) ? frame.status : WalkMarkups(frame.holder);
    container_.LeaveProductOccurrence(frame.holder);
    open_.erase(frame.holder.GetEntity());
    return status;
  }

  Status WalkMarkups(const ProductOccurrenceHolder& occurrence) {
    const Status status = ForOwnOrInherited(
        *occurrence, &ProductOccurrenceData::Annotations,
        [&](Entity annotation) { WalkAnnotationEntity(EntityHolder(annotation), container_); });
    if (Failed(status) || occurrence.reachedThroughPrototype) return status;
    return ForOwnOrInherited(*occurrence, &ProductOccurrenceData::Views, [&](Entity view) {
      WalkMarkupView(MarkupViewHolder(view), container_);
    });
  }

  VisitorContainer& container_;
  bool expandReferences_;
  // A deque, since visitors may hold on to an open holder. A slot outlives its frame, so that an
  // occurrence does not allocate one.
  std::deque<std::optional<Frame>> frames_;
  size_t depth_ = 0;  // The slots in use.
  EntitySet open_;
};

}  // namespace

Status WalkModelFile(const ModelFileHolder& modelFile, VisitorContainer& container,
                     bool expandReferences) {
  container.EnterModelFile(modelFile);
  for (Entity root : modelFile->Occurrences()) {
    container.SetCurrentOccurrence({});
    // The first root that fails ends the walk, and whatever its status was, the caller gets Error.
    if (Failed(WalkProductOccurrence(root, container, expandReferences))) return Status::Error;
  }
  container.LeaveModelFile(modelFile);
  return Status::Ok;
}

Status WalkProductOccurrence(Entity occurrence, VisitorContainer& container,
                             bool expandReferences) {
  return OccurrenceWalk(container, expandReferences).Run(occurrence);
}

// Goes through annotations, views, items and drawings in that order. The statuses of annotations
// and items are dropped, so one that fails does not stop the rest of the part.
void WalkPartDefinition(const PartDefinitionHolder& part, VisitorContainer& container) {
  container.EnterPartDefinition(part);
  for (Entity annotation : part->Annotations()) {
    WalkAnnotationEntity(EntityHolder(annotation), container);
  }
  for (Entity view : part->Views()) WalkMarkupView(MarkupViewHolder(view), container);
  for (Entity item : part->Items()) {
    WalkRepresentationItem(RepresentationItemHolder(item), container);
  }
  for (Entity drawing : part->DrawingModels()) {
    WalkDrawingModel(DrawingModelHolder(drawing), container);
  }
  container.LeavePartDefinition(part);
}

}  // namespace ZR
