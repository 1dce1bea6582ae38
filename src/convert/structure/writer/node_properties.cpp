/*
 * Copies names, styles, visibility, matrices, boxes and ids from host records to a node of the
 * context's current tree. The functions keep no state of their own, and the larger ones are built
 * from the smaller. Cascaded values and visibility are read from context.styles as the walk
 * stands, so except for WriteCascadedValueFor the call must be made while the walk is at the
 * entity.
 */
#include "convert/structure/writer/node_properties.h"

#include "convert/appearance/material_resolver.h"
#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/writer_context.h"
#include "host/records/graphics.h"
#include "host/records/root_base.h"
#include "traversal/seen_set.h"

namespace ZR {
namespace {

// Tells whether the entity has a name, which lets WriteNodeName use it as its loop condition. An
// empty name leaves the node's name alone.
bool CopyOwnName(ModelTree& tree, Entity entity, NodeId node) {
  const HostRecord<RootBaseData> base(entity);
  const std::string_view name = HostText(base->name);
  if (!name.empty()) tree.SetName(node, name);
  return !name.empty();
}

AxisRanges RangesOf(const BoundingBoxData& box) {
  return {box.min.x, box.max.x, box.min.y, box.max.y, box.min.z, box.max.z};
}

}  // namespace

void WriteNodeName(WriterContext& context, Entity entity, NodeId node) {
  std::vector<Entity> waiting;  // the last is asked first
  // Each link is queued at most once, so the search ends even if links form a ring.
  SeenSet<Entity> seen;
  while (!CopyOwnName(context.Tree(), entity, node)) {
    if (TypeOf(entity) == EntityType::ProductOccurrence) {
      const HostRecord<ProductOccurrenceData> occurrence(entity);
      // External data is pushed last and so asked first, with its own links ahead of the
      // prototype. If an occurrence has prototype P and external data E, and E has prototype Q,
      // the order is E, Q, P, up to the first that has a name.
      for (const Entity link : {occurrence->prototype, occurrence->externalData}) {
        if (link && seen.Insert(link)) waiting.push_back(link);
      }
    }
    if (waiting.empty()) return;
    entity = waiting.back();
    waiting.pop_back();
  }
}

void WriteFilePath(WriterContext& context, Entity occurrence, NodeId node) {
  const HostRecord<FilePathName> path(occurrence);
  if (path->text != nullptr) context.Tree().SetSecondName(node, path->text);
}

void WriteLayerStyle(WriterContext& context, Entity entity, NodeId node) {
  const HostRecord<RootBaseWithGraphicsData> base(entity);
  if (!base->graphics) return;
  const HostRecord<GraphicsData> graphics(base->graphics);
  if (graphics) context.Tree().SetLayerStyle(node, graphics->styleIndex, graphics->behaviour);
}

void WriteCascadedValue(WriterContext& context, NodeId node) {
  if (context.styles) context.Tree().SetCascadedValue(node, context.styles->GetCascadedValue());
}

void WriteCascadedValueFor(WriterContext& context, Entity entity, NodeId node) {
  if (!context.styles) return;
  context.Tree().SetCascadedValue(node, context.styles->GetCascadedValueOf(entity));
}

void WriteCommonProperties(WriterContext& context, Entity entity, NodeId node) {
  WriteNodeName(context, entity, node);
  WriteCascadedValue(context, node);
  WriteLayerStyle(context, entity, node);
  WritePersistentId(context, entity, {node});
}

void WriteMatrix(WriterContext& context, NodeId node, const Matrix4& matrix) {
  if (context.settings.matrices) context.Tree().SetMatrix(node, matrix.CopyTo3x4());
}

void WriteBoundingBox(WriterContext& context, Entity entity, NodeId node, bool isItem) {
  constexpr AxisRanges kNoBox{};
  const TreeExportMode mode = context.settings.exportMode;
  // All computes missing boxes for any entity, Leaves for representation items only. In other
  // modes only a box that the host has stored is used.
  const bool mayCompute = mode == TreeExportMode::All || (mode == TreeExportMode::Leaves && isItem);

  AxisRanges ranges = RangesOf(*HostRecord<BoundingBoxData>(entity));
  // A box equal to the default ranges counts as missing. The last check applies this to a computed
  // box too, so such a box is not written.
  if (ranges == kNoBox && mayCompute) {
    auto computed = BoundingBoxData();
    if (Failed(Host().KVXMiscComputeBoundingBox(entity, {}, &computed))) return;
    ranges = RangesOf(computed);
  }
  if (ranges != kNoBox) context.Tree().SetBoundingBox(node, ranges);
}

void WriteAssemblyProperties(WriterContext& context, Entity entity, NodeId node,
                             const Matrix4& matrix) {
  WriteCommonProperties(context, entity, node);
  if (context.styles) {
    context.Tree().SetShown(node, context.styles->IsShown());
    context.Tree().SetFlag2(node, context.styles->IsRemoved());
  }
  WriteMatrix(context, node, matrix);
  WriteBoundingBox(context, entity, node);
}

void WriteHostIds(WriterContext& context, const IdRecord& record) {
  // Callers may pass a record whose node was not made. It leaves no trace in the list and asks the
  // host for nothing.
  if (record.node == kNoNode) return;
  if (context.idRecords != nullptr) context.idRecords->push_back(record);

  const Entity helper = context.settings.prcWriteHelper;
  // The list of records and the PRC ids don't depend on each other: without a helper the record
  // above is still kept.
  if (!helper) return;
  // An occurrence is one of a kind, and the host wants no context for it.
  const Entity within =
      TypeOf(record.entity) == EntityType::ProductOccurrence ? Entity{} : record.context;
  const char* id = nullptr;
  if (!Failed(Host().KVXEntityGetPrcIdFromWrite(record.entity, within, helper, &id))) {
    context.Tree().SetPrcId(record.node, HostText(id));
  }
}

}  // namespace ZR
