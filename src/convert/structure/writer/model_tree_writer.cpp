/*
 * Turns the callbacks of a walk over the host's model into nodes of a ModelTree, handing most of
 * the work to smaller writers that share one WriterContext. Entering an occurrence makes the nodes
 * of its sons, and each son takes its own from the owner stack when the walk reaches it, so enters
 * and leaves must be balanced. Work that has to wait is gathered in batches and two task queues,
 * which are run when the model file is left, before the tree is stored. In per-part output the
 * trees are stored by the part writer instead.
 */
#include "convert/structure/writer/model_tree_writer.h"

#include <array>
#include <utility>

#include "base/logger.h"
#include "convert/appearance/material_resolver.h"
#include "convert/structure/drawings/drawing_nodes.h"
#include "convert/structure/writer/bim_relationships.h"
#include "convert/structure/writer/global_graphics.h"
#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/node_properties.h"
#include "traversal/visitors/transformation_visitor.h"

namespace ZR {
namespace {

// Has the host turn the curves and surfaces that are nearly analytic into ones that can be
// measured. What it can't turn stays usable, so its status does not matter.
void SimplifyToAnalytic(Entity modelFile, Logger& logger) {
  constexpr double kTolerance = 0.01;
  constexpr std::array kTypes{EntityType::Cone, EntityType::Cylinder, EntityType::Plane,
                              EntityType::Line, EntityType::Circle};
  logger.Log(LogLevel::StepStart, LogFlag::None, L"Simplify analytic curve & surface data");
  Host().KVXSimplifyModelFileWithAnalytics(modelFile, kTolerance, kTypes.size(), kTypes.data());
  logger.Log(LogLevel::StepEnd, LogFlag::None, L"Simplify analytic curve & surface data done");
}

// Empties the queue before the first task runs, so a task may add to the queue without disturbing
// the loop. What it adds to this queue stays there and is not run by this call.
void RunTasks(std::vector<DeferredTask>& queue) {
  for (const DeferredTask& task : std::exchange(queue, {})) task();
}

}  // namespace

// OccurrenceWriter keeps references to context_ and parts_, so both must be declared ahead of it
// in the class. parts_ is built by its own initializer, between the two members listed here.
ModelTreeWriter::ModelTreeWriter(VisitorContainer& owner, ModelTree& tree, Logger& logger,
                                 const TreeWriterSettings& settings, PartNamer* partNamer)
    : TreeVisitor(owner, kName),
      context_(owner, tree, logger, settings),
      occurrences_(context_, parts_, partNamer) {}

Status ModelTreeWriter::EnterModelFile(const ModelFileHolder& modelFile) {
  if (context_.settings.exactGeometry) SimplifyToAnalytic(modelFile.GetEntity(), context_.logger);
  if (context_.settings.globalGraphics) WriteGlobalGraphics(context_.Tree());

  const NodeId root = context_.mainTree.CreateRoot();
  context_.nodes.SetNode(modelFile.GetEntity(), root);
  // The owner stack is still empty here, so these nodes count as roots. Each occurrence that is
  // entered outside all others then takes the next of them.
  occurrences_.AddRoots(modelFile, root);
  TakeFirstUnit();
  return Status::Ok;
}

Status ModelTreeWriter::LeaveModelFile(const ModelFileHolder& modelFile) {
  const Entity entity = modelFile.GetEntity();
  const NodeId root = context_.mainTree.Root();
  WriteAttributes(context_, entity, {root});

  // The walk is over, so a task can also find nodes that were made after it was queued. View tasks
  // run last: one that is added by an occurrence task is still run, but not the other way round.
  context_.batches.Flush(context_);
  RunTasks(context_.occurrenceTasks);
  RunTasks(context_.viewTasks);
  context_.batches.Clear();

  WriteNodeName(context_, entity, root);
  WriteCascadedValue(context_, root);
  WritePersistentId(context_, entity, {root});
  WriteBimRelationships(context_, modelFile->bimData, root);
  // Comes after everything that changes the tree. For per-part output nothing is stored here,
  // since each part's tree was written when its definition was left.
  if (!context_.IsPerPart() && context_.model != nullptr) context_.mainTree.Write(*context_.model);

  Logger& logger = context_.logger;
  logger.Log(LogLevel::Information, LogFlag::None, L"Number of assembly nodes : %d",
             occurrenceCount_);
  logger.Log(LogLevel::Information, LogFlag::None, L"Number of parts : %d", partCount_);
  return Status::Ok;
}

// The tree has one unit: that of the model file, or else of the first occurrence that has any.
void ModelTreeWriter::TakeFirstUnit() {
  // Once set, the unit is never replaced. The root must exist by now, as it receives the scale.
  if (unit_ || !context_.placement || !context_.placement->IsUnitKnown()) return;
  unit_ = context_.placement->GetUnit();
  context_.mainTree.SetUnitScale(context_.mainTree.Root(), *unit_);
}

// Every use of a shared subassembly is written in full: its place, not its entity, says which
// nodes and which instances are its own.
Status ModelTreeWriter::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  const Entity entity = occurrence.GetEntity();
  // In a walk that expands references, a prototype or external data is entered below the
  // occurrence that names it, which may have made the nodes of its sons already.
  const bool isReference = !occurrence.father && (occurrence.reachedThroughPrototype ||
                                                  occurrence.reachedThroughExternalData);
  // Taking a node moves the cursor of the enclosing owner, so this must come before Push, and a
  // reference must not do it. If an occurrence has nodes n1 and n2 for its sons, a prototype
  // entered below it would otherwise use up n1, and the first son would get n2.
  const NodeId node = isReference ? kNoNode : context_.owners.TakeSonNode();
  context_.nodes.EnterPlace(occurrence.place);
  if (!isReference) context_.nodes.AddUse(entity, {.place = occurrence.place, .node = node});
  // The matrix is kept with the owner, because its properties are written on leaving, when the
  // current matrix may be another.
  context_.owners.Push({.entity = entity,
                        .matrix = context_.CurrentMatrix(),
                        .node = node,
                        .place = occurrence.place,
                        .throughPrototype = occurrence.reachedThroughPrototype,
                        .hasOwnSons = !occurrence->Sons().empty()},
                       isReference);
  markups_.EnterOccurrence();

  // The count is of occurrences, however often they are used.
  if (occurrences_.IsFirstVisit(entity) && !occurrence.reachedThroughPrototype) ++occurrenceCount_;
  // Returns only after the place and the owner are entered, since LeaveProductOccurrence undoes
  // both whether or not there is a node.
  if (node == kNoNode) return Status::Ok;
  // In per-part output only the model file's unit counts. Without one, the part trees get no unit
  // scale.
  if (!context_.IsPerPart()) TakeFirstUnit();
  return occurrences_.Begin(occurrence, node);
}

Status ModelTreeWriter::LeaveProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  // From here on the innermost owner is the father, so what follows uses the popped owner's node
  // and place.
  const OwnerStack::Owner owner = context_.owners.Pop();
  // Closes the range of places inside this one. If place 3 is left after 4 and 5 were entered
  // below it, its end becomes 6, and UsesWithin then finds the uses at 3 to 5.
  context_.nodes.LeavePlace(owner.place);
  if (owner.node != kNoNode) {
    occurrences_.Finish(occurrence, owner);
    filters_.Queue(occurrence, owner.node);
    if (const PartRecord* record = context_.FindPartRecord(owner.place)) {
      markups_.CollectMarkupLinks(*record, owner.node, owner.entity, owner.place);
    }
  }
  markups_.LeaveOccurrence();
  return Status::Ok;
}

Status ModelTreeWriter::EnterPartDefinition(const PartDefinitionHolder& part) {
  // Counts entries, unlike the count of occurrences: a part definition that is entered twice adds
  // two.
  ++partCount_;
  parts_.EnterPartDefinition(part);
  return Status::Ok;
}

Status ModelTreeWriter::LeavePartDefinition(const PartDefinitionHolder& part) {
  parts_.LeavePartDefinition(part, unit_);
  return Status::Ok;
}

Status ModelTreeWriter::EnterRiSet(const RiSetHolder& set) {
  parts_.EnterRiSet(set);
  return Status::Ok;
}

Status ModelTreeWriter::LeaveRiSet(const RiSetHolder& set) {
  parts_.LeaveRiSet(set);
  return Status::Ok;
}

Status ModelTreeWriter::EnterDrawingSheet(const DrawingSheetHolder& sheet) {
  // Must leave exactly one owner on the stack, as LeaveDrawingSheet pops one without any check.
  // The same holds for OpenDrawingView and LeaveDrawingView.
  OpenDrawingSheet(context_, sheet);
  return Status::Ok;
}

Status ModelTreeWriter::LeaveDrawingSheet(const DrawingSheetHolder&) {
  context_.owners.Pop();
  return Status::Ok;
}

Status ModelTreeWriter::EnterDrawingView(const DrawingViewHolder& view) {
  OpenDrawingView(context_, view.GetEntity(), markups_);
  return Status::Ok;
}

Status ModelTreeWriter::LeaveDrawingView(const DrawingViewHolder&) {
  context_.owners.Pop();
  return Status::Ok;
}

Status ModelTreeWriter::EnterAnnotationItem(const AnnotationItemHolder& item) {
  // Only gathered here, under its markup. LeaveModelFile flushes the batches.
  context_.batches.AddAnnotationItem(item->markup, item.GetEntity());
  return Status::Ok;
}

Status ModelTreeWriter::EnterMarkup(const MarkupHolder& markup) {
  markups_.EnterMarkup(markup.GetEntity());
  return Status::Ok;
}

// All kinds of representation item come through here from the ZR_ITEM overrides. Curves and poly
// wires both arrive as Wire.
Status ModelTreeWriter::EnterItem(const HostDataHolder& item, ItemKind kind) {
  parts_.EnterRepresentationItem(item.GetEntity(), kind);
  return Status::Ok;
}

Status ModelTreeWriter::LeaveItem(const HostDataHolder& item) {
  parts_.LeaveRepresentationItem(item.GetEntity());
  return Status::Ok;
}

}  // namespace ZR
