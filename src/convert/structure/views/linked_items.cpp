/*
 * Resolves each linked item of a view to a tree node or to markup instances and folds the results
 * into the view's contents. AddLinkedItems feeds the items to one reader, which writes matrices
 * and markup instances at once but gathers visibility by node until Finish, because a later item
 * can still hide a node. The first item that fails ends the run before Finish: no shown or hidden
 * nodes are then added, while matrices and markup instances already written stay.
 */
#include "convert/structure/views/linked_items.h"

#include <map>

#include "base/logger.h"
#include "convert/structure/views/view_target_scale.h"
#include "convert/structure/writer/writer_context.h"
#include "host/records/references.h"
#include "traversal/visitors/host_transformation.h"

namespace ZR {
namespace {

class LinkedItemReader {
 public:
  LinkedItemReader(WriterContext& context, Entity occurrence, OccurrencePlace place,
                   ViewContents& view)
      : context_(context),
        occurrence_(occurrence),
        place_(place),
        placed_(context.FindPartRecord(place)),
        view_(view) {}

  Status Read(Entity item) {
    const HostRecord<LinkedItemData> link(item);
    // An item that names neither occurrence, or whose second occurrence is the view's own, adds
    // nothing and is no error.
    if (!link->targetOccurrence && !link->secondOccurrence) return Status::Ok;
    if (link->secondOccurrence == occurrence_) return Status::Ok;

    const HostRecord<EntityReferenceData> reference(item);
    const Target target = Resolve(reference->entity, link->targetOccurrence);
    // A markup ends here as well: Resolve has already added its instances, and it has no node to
    // hide or move.
    if (target.node == kNoNode) return Status::Ok;

    const HostRecord<RootBaseWithGraphicsData> base(item);
    if (!base) return base.Status();
    const bool shows =
        (HostRecord<GraphicsData>(base->graphics)->behaviour & GraphicsBehaviour::kShow) != 0;
    // The entry starts as true and takes in each item by AND, so the order does not matter: show,
    // hide, show gives true, false, false, and the node ends up hidden.
    shown_.try_emplace(target.node, true).first->second &= shows;
    return reference->coordinateSystem ? Move(target, reference->coordinateSystem) : Status::Ok;
  }

  void Finish() {
    // The map gives each node once, in ascending order, to exactly one of the two lists.
    for (const auto& [node, shown] : shown_)
      (shown ? view_.shownNodes : view_.hiddenNodes).push_back(node);
  }

 private:
  struct Target {
    NodeId node = kNoNode;
    Entity scaledLike{};  // the occurrence whose scale a new placement must not repeat
  };

  // A markup has no node yet; its instances join those of the view's own annotations.
  Target Resolve(Entity entity, Entity under) {
    switch (const EntityType type = TypeOf(entity)) {
      case EntityType::BrepModel:
      case EntityType::PolyBrepModel:
      case EntityType::PolyWire: {
        // Without an occurrence in the link, the item is sought in the part record of the view's
        // own place, which may be null.
        const PartRecord* record = under ? context_.FindPartRecordWithin(under, place_) : placed_;
        return {record != nullptr ? record->FindItemNode(entity) : kNoNode, under};
      }
      case EntityType::ProductOccurrence: return {context_.NodeWithin(entity, place_), entity};
      case EntityType::Set: return {SetNode(entity, under)};
      default:
        if (IsMarkupKind(type)) {
          AddMarkup(entity, context_.FindPartRecordWithin(under, place_));
        } else {
          // An unexpected type is logged and yields no node, so Read skips the item and the view
          // goes on.
          context_.logger.Log(LogLevel::Error, LogFlag::Error, L"Unexpected link reference type");
        }
        return {};
    }
  }

  // The node of a set under the occurrence that the link names, or else under the view's own.
  NodeId SetNode(Entity set, Entity under) const {
    const NodeIndex::Use* occurrence =
        under ? context_.nodes.FindUseWithin(under, place_) : nullptr;
    const OccurrencePlace place = occurrence != nullptr ? occurrence->place : place_;
    const NodeIndex::Use* use = context_.nodes.FindSetUse(set, place);
    // A set without a use in that place falls back to the node that the index gives for the set
    // alone.
    return use != nullptr ? use->node : context_.nodes.NodeOf(set);
  }

  void AddMarkup(Entity markup, const PartRecord* record) {
    if (record == nullptr) return;
    const auto found = record->Markups().find(markup);
    if (found == record->Markups().end()) return;
    for (const BatchInstance& instance : found->second)
      view_.markupInstances.push_back(instance.key);
  }

  Status Move(const Target& target, Entity coordinateSystem) {
    const HostRecord<RiCoordinateSystemData> system(coordinateSystem);
    if (!system) return system.Status();
    // Items that move the same node share this entry, so the last one wins. The scale is applied
    // to the matrix in place and therefore has to follow the assignment.
    Store::Matrix3x4& matrix = view_.matrices[target.node];
    matrix = HostTransformationToMatrix(system->transformation).CopyTo3x4();
    if (scales_) scales_->ApplyViewTargetScale(target.scaledLike, matrix);
    return Status::Ok;
  }

  WriterContext& context_;
  const Entity occurrence_;
  const OccurrencePlace place_;
  const PartRecord* placed_;
  ViewContents& view_;
  // Initialised from context_, so it must stay declared after it.
  Peer<ViewTargetScaleVisitor> scales_{context_.container};
  std::map<NodeId, bool> shown_;
};

}  // namespace

Status AddLinkedItems(WriterContext& context, std::span<const Entity> items, Entity occurrence,
                      OccurrencePlace place, ViewContents& view) {
  LinkedItemReader reader(context, occurrence, place, view);
  for (const Entity item : items) {
    if (const Status status = reader.Read(item); Failed(status)) return status;
  }
  reader.Finish();
  return Status::Ok;
}

}  // namespace ZR
