/*
 * Opens the tree nodes for drawing sheets and views and fills them with references to instances.
 * Both kinds go through Open, which pushes the owner and writes the properties they have in
 * common. A sheet may then get an outline as its frame. A view takes the blocks and fills recorded
 * for it, turns them into references, and passes its record on for the markup links.
 */
#include "convert/structure/drawings/drawing_nodes.h"

#include "convert/appearance/material_resolver.h"
#include "convert/structure/views/outline_instance.h"
#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/item_references.h"
#include "convert/structure/writer/node_properties.h"
#include "convert/structure/writer/writer_context.h"

namespace ZR {
namespace {

// `add` is the member function of the tree that makes the right kind of node. The owner is pushed
// even when there is no node, so that the caller's pop always has its counterpart.
NodeId Open(WriterContext& context, Entity entity, NodeId (ModelTree::*add)(NodeId parent)) {
  const NodeId parent = context.owners.InnermostNode();
  const Matrix4 matrix = context.CurrentMatrix();

  // The tree of a part has no node for the occurrence that holds the drawing.
  const NodeId node = context.partTree ? kNoNode : (context.Tree().*add)(parent);
  // The parent was read before this push, since afterwards the innermost owner is the new entity
  // itself. The place is inherited from the owner outside.
  context.owners.Push(
      {.entity = entity, .matrix = matrix, .node = node, .place = context.owners.InnermostPlace()});
  context.nodes.SetNode(entity, node);
  if (node == kNoNode) return kNoNode;
  WriteNodeName(context, entity, node);
  WriteCascadedValue(context, node);
  WritePersistentId(context, entity, {node});
  WriteMatrix(context, node, matrix);
  return node;
}

// Needs `context.model` to be set if the resolver has no model of its own. The caller checks that.
Store::MaterialKey FrameMaterial(WriterContext& context) {
  MaterialResolver* styles = context.styles.Get();
  if (styles == nullptr) return Store::kDefaultMaterial;
  if (styles->GetModel() != nullptr) return styles->GetDefaultLineMaterial();

  // The second pass's resolver makes no materials, unless it is lent the model for a moment.
  styles->SetModel(context.model, /*reset=*/true);
  const Store::MaterialKey material = styles->GetDefaultLineMaterial();
  styles->SetModel(nullptr, /*reset=*/true);
  return material;
}

void AddFrame(WriterContext& context, Entity format, NodeId sheet) {
  const HostRecord<DrawingSheetFormatData> record(format);
  const double width = record->size.x, height = record->size.y;
  // The size is tested as floats, so a sheet without finite float dimensions gets no frame. A
  // sheet of 420 by 297 has its corners at (0, 0), (420, 0), (420, 297) and (0, 297).
  if (!record || !IsFinite(Vec3d{width, height, 0}.As<float>())) return;

  // The instance starts out hidden, although its reference is shown.
  const Store::InstanceKey frame = InsertOutline(
      *context.model, {{{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}}},
      FrameMaterial(context), /*visible=*/false);
  context.Tree().SetName(AddInstanceReference(context, sheet, {.key = frame, .visible = true}),
                         "frame");
}

// Stores the new node in the block itself, so the record knows it afterwards. The layer is written
// only if the block has graphics that can be read.
void AddBlockReference(WriterContext& context, NodeId view, ItemInstance& block) {
  block.node = AddInstanceReference(context, view, block.instance);
  WriteNodeName(context, block.entity, block.node);
  if (const HostRecord<RootBaseWithGraphicsData> base(block.entity); base->graphics) {
    if (const HostRecord<GraphicsData> graphics{base->graphics}) {
      context.Tree().SetCascadedValue(block.node, graphics->layerIndex);
    }
  }
  WritePersistentId(context, block.entity, {block.node});
  WriteMatrix(context, block.node, block.instance.matrix);
}

}  // namespace

void OpenDrawingSheet(WriterContext& context, const DrawingSheetHolder& sheet) {
  const NodeId node = Open(context, sheet.GetEntity(), &ModelTree::AddSheet);
  if (node != kNoNode && context.model != nullptr && sheet->hasFrame && sheet->format) {
    AddFrame(context, sheet->format, node);
  }
}

void OpenDrawingView(WriterContext& context, Entity view, MarkupLinks& markups) {
  const NodeId node = Open(context, view, &ModelTree::AddDrawingView);
  PartRecord* record = context.FindViewRecord(view, context.owners.InnermostPlace());
  // This comes after Open, so the view is on the stack of owners even when nothing is placed in
  // it.
  if (node == kNoNode || record == nullptr || context.IsPerPart()) return;

  for (ItemInstance& block : record->TakeNextWalk()) AddBlockReference(context, node, block);
  // A fill comes without an entity, so its reference gets a layer and a matrix but no name or
  // persistent id.
  for (const BatchInstance& fill : record->TakeNextFills()) {
    const NodeId reference = AddInstanceReference(context, node, fill);
    context.Tree().SetCascadedValue(reference, fill.layer);
    WriteMatrix(context, reference, fill.matrix);
  }
  // Comes last, when the blocks taken above have their nodes.
  markups.CollectMarkupLinks(*record, node, {}, kNoPlace);
}

}  // namespace ZR
