/*
 * Walks drawings from the model through sheets and views down to blocks, reporting an enter and a
 * leave event around each level. WalkDrawingEntity sends a block to the walk for its type, and
 * that walk comes back to it for nested blocks, so the recursion runs through its guard. Basic
 * blocks are first split into group blocks, whose entities are then wrapped one by one.
 * CreatedBlockList owns these new blocks and has to outlive their walk.
 */
#include "traversal/walks/drawing_walk.h"

#include <span>
#include <utility>
#include <vector>

#include "host/records/root_base.h"
#include "traversal/created_block_list.h"
#include "traversal/visitors/cascaded_attribute_visitor.h"
#include "traversal/visitors/tessellation_visitor.h"
#include "traversal/walks/drawing_blocks.h"
#include "traversal/walks/markup_walk.h"
#include "traversal/walks/nesting_guard.h"
#include "traversal/walks/tessellation_walk.h"

namespace ZR {
namespace {

void WalkEntities(std::span<const Entity> entities, bool isBackground,
                  VisitorContainer& container) {
  for (Entity entity : entities) {
    WalkDrawingEntity(DrawingEntityHolder(entity, isBackground), container);
  }
}

void WalkMarkups(std::span<const Entity> markups, VisitorContainer& container) {
  for (Entity markup : markups) WalkMarkup(MarkupHolder(markup), container);
}

// Serves sheets and views alike. Only the background block is flagged as background, and it comes
// first.
template <typename SheetOrView>
void WalkBlocksOf(const SheetOrView& record, VisitorContainer& container) {
  if (record.backgroundBlock) {
    WalkDrawingEntity(DrawingEntityHolder(record.backgroundBlock, true), container);
  }
  WalkEntities(record.Blocks(), false, container);
}

void WalkDrawingView(const DrawingViewHolder& view, VisitorContainer& container) {
  container.EnterDrawingView(view);
  // Done once for each view, before its blocks, so that depth offsets do not carry over from the
  // blocks walked earlier.
  if (auto* tessellation = container.Find<TessellationVisitor>()) tessellation->ResetDepthOffset();
  WalkBlocksOf(*view, container);
  container.LeaveDrawingView(view);
}

// Cuts the entities into runs of equal graphics index without reordering them. Indices 5, 5, 2, 5
// give three groups, [0, 2), [2, 3) and [3, 4): the last 5 does not join the first two, which
// keeps the order of the entities.
std::vector<Entity> MakeGroups(const DrawingBlockBasicHolder& block, CreatedBlockList& created) {
  const std::span<const Entity> entities = block->Entities();
  std::vector<Entity> groups;
  size_t runStart = 0;
  uint32_t runIndex = 0;
  const auto closeRun = [&](size_t end) {
    // Skips the empty run that arises at i = 0 when the first entity's index differs from the
    // initial 0.
    if (end == runStart) return;
    const auto run = entities.subspan(runStart, end - runStart);
    if (OwnedEntity group = MakeDrawingBlockGroup(block, run, runIndex)) {
      groups.push_back(created.Add(std::move(group)));
    }
    // Moves on even if the host refused the group. Those entities are then left out, and the next
    // run still starts at the right place.
    runStart = end;
  };

  for (size_t i = 0; i < entities.size(); ++i) {
    const uint32_t index = GetGraphicsIndex(entities[i]);
    // The run is closed before runIndex changes, because closeRun gives the group the index of the
    // run that ends here.
    if (index != runIndex) closeRun(i);
    runIndex = index;
  }
  // The loop closes a run only when the index changes, so the last one is still open here.
  closeRun(entities.size());
  return groups;
}

void WalkEntityBlock(const DrawingBlockEntityHolder& block, VisitorContainer& container) {
  container.EnterDrawingBlockEntity(block);
  WalkAnyTessellation(block.GetEntity(), container);
  container.LeaveDrawingBlockEntity(block);
}

void WalkGroupEntities(const DrawingBlockBasicHolder& group, CreatedBlockList& created,
                       VisitorContainer& container) {
  const HostRecord<RootBaseData> groupBase(group.GetEntity());
  auto* const attributes = container.Find<CascadedAttributeVisitor>();
  const std::span<const Entity> entities = group->Entities();

  for (uint32_t i = 0; i < entities.size(); ++i) {
    // Wraps the entity in a block first, as the tessellation walk works on the block and not on
    // the bare entity.
    OwnedEntity made = MakeDrawingEntityBlock(group.GetEntity(), groupBase->name, entities[i]);
    if (!made) continue;
    const Entity block = created.Add(std::move(made));
    // Without the attribute visitor the block is still made and kept in the list, but not
    // reported.
    if (attributes == nullptr) continue;

    // The index is the entity's position in the group, not in the source block. The push has to
    // surround the whole walk of the block, and the pop keeps its attributes from reaching the
    // next entity.
    attributes->PushDrawingBlock(group.GetEntity(), i);
    WalkEntityBlock(DrawingBlockEntityHolder(block), container);
    attributes->Pop();
  }
}

}  // namespace

void WalkDrawingModel(const DrawingModelHolder& drawing, VisitorContainer& container) {
  container.EnterDrawingModel(drawing);
  for (Entity sheet : drawing->Sheets()) WalkDrawingSheet(DrawingSheetHolder(sheet), container);
  container.LeaveDrawingModel(drawing);
}

void WalkDrawingSheet(const DrawingSheetHolder& sheet, VisitorContainer& container) {
  container.EnterDrawingSheet(sheet);
  WalkBlocksOf(*sheet, container);
  for (Entity view : sheet->Views()) WalkDrawingView(DrawingViewHolder(view), container);
  container.LeaveDrawingSheet(sheet);
}

void WalkDrawingEntity(const DrawingEntityHolder& entity, VisitorContainer& container) {
  const Entity block = entity.GetEntity();
  const NestingGuard guard(container, block);
  // A refused block is passed over without any event, so enter and leave stay paired. The guard
  // lives until the function returns and thus covers all nested walks.
  if (!guard) return;

  container.EnterOtherEntity(entity);
  const EntityType type = TypeOf(block);
  if (type == EntityType::DrawingBlockBasic) {
    WalkDrawingBlockBasic(DrawingBlockBasicHolder(block, entity.isBackground), container);
  } else if (type == EntityType::DrawingBlockOperator) {
    WalkDrawingBlockOperator(DrawingBlockOperatorHolder(block), container);
  }
  container.LeaveOtherEntity(entity);
}

void WalkDrawingBlockBasic(const DrawingBlockBasicHolder& block, VisitorContainer& container) {
  container.EnterDrawingBlockBasic(block);

  // Holds the groups when the container has no list. It lives until the function returns, after
  // the leave event, so the group handles stay valid throughout. In that case the groups are only
  // entered and left, since WalkDrawingBlockGroup needs the shared list.
  CreatedBlockList ownList;
  CreatedBlockList* const sharedList = container.GetCreatedBlocks();
  for (Entity group : MakeGroups(block, sharedList != nullptr ? *sharedList : ownList)) {
    WalkDrawingBlockGroup(DrawingBlockBasicHolder(group, block.isBackground), container);
  }
  WalkEntities(block->SubBlocks(), block.isBackground, container);
  WalkMarkups(block->Markups(), container);

  container.LeaveDrawingBlockBasic(block);
}

void WalkDrawingBlockGroup(const DrawingBlockBasicHolder& group, VisitorContainer& container) {
  container.EnterDrawingBlockGroup(group);
  if (CreatedBlockList* created = container.GetCreatedBlocks()) {
    WalkGroupEntities(group, *created, container);
  }
  container.LeaveDrawingBlockGroup(group);
}

// Reached through WalkDrawingEntity, an operator is reported as an other entity twice, one pair
// inside the other. The markups come after the inner leave event, so they lie outside that pair.
// Sub-entities are walked as foreground.
Status WalkDrawingBlockOperator(const DrawingBlockOperatorHolder& block,
                                VisitorContainer& container) {
  container.EnterOtherEntity(block);
  const Status status = WalkAnyTessellation(block.GetEntity(), container);
  if (!Failed(status)) WalkEntities(block->SubEntities(), false, container);
  container.LeaveOtherEntity(block);

  if (!Failed(status)) WalkMarkups(block->Markups(), container);
  return status;
}

}  // namespace ZR
