/*
 * Builds the blocks that stand in for a drawing block's entities during the walk. An empty block
 * is never filled later: CreateBlock hands the entities to the host at creation, and the callers
 * then copy name, attributes and graphics onto the result. The caller owns what it gets, and a
 * refused creation ends the work before anything is set.
 */
#include "traversal/walks/drawing_blocks.h"

#include "host/records/graphics.h"
#include "host/records/root_base.h"

namespace ZR {
namespace {

OwnedEntity CreateBlock(std::span<const Entity> entities) {
  auto record = DrawingBlockBasicData();
  record.entityCount = static_cast<uint32_t>(entities.size());
  record.entities = entities.data();

  OwnedEntity block;
  if (Failed(Host().KVXDrawingBlockBasicCreate(&record, block.Receive()))) return {};
  return block;
}

void SetGraphicsIndex(Entity block, uint32_t graphicsIndex) {
  auto record = GraphicsData();
  record.layerIndex = graphicsIndex;
  OwnedGraphics graphics;
  Host().KVXGraphicsCreate(&record, graphics.Receive());

  auto withGraphics = RootBaseWithGraphicsData();
  withGraphics.graphics = graphics.Get();
  Host().KVXRootBaseWithGraphicsSet(block, &withGraphics);
}

}  // namespace

// Graphics that can't be read count as none, so such an entity can share a run with entities that
// have no graphics.
uint32_t GetGraphicsIndex(Entity entity) {
  const HostRecord<RootBaseWithGraphicsData> withGraphics(entity);
  if (!withGraphics->graphics) return kNoLayer;
  const HostRecord<GraphicsData> graphics(withGraphics->graphics);
  return graphics ? graphics->layerIndex : kNoLayer;
}

OwnedEntity MakeDrawingBlockGroup(const DrawingBlockBasicHolder& source,
                                  std::span<const Entity> entities, uint32_t graphicsIndex) {
  const HostRecord<RootBaseData> sourceBase(source.GetEntity());
  OwnedEntity group = CreateBlock(entities);
  if (!group) return {};

  Host().KVXRootBaseSet(group.Get(), &*sourceBase);
  SetGraphicsIndex(group.Get(), graphicsIndex);
  return group;
}

OwnedEntity MakeDrawingEntityBlock(Entity group, const char* groupName, Entity entity) {
  OwnedEntity block = CreateBlock({&entity, 1});
  if (!block) return {};

  // The group's name goes first, for a host that merges the entity's data into what is there.
  auto nameOnly = RootBaseData();
  nameOnly.name = groupName;
  Host().KVXRootBaseSet(block.Get(), &nameOnly);

  const HostRecord<RootBaseData> entityBase(entity);
  const HostRecord<RootBaseWithGraphicsData> entityGraphics(entity);
  const HostRecord<RootBaseWithGraphicsData> groupGraphics(group);
  // Starts from a copy of the group's record and replaces only the graphics, so the remaining
  // fields keep the group's values.
  RootBaseWithGraphicsData blockGraphics = *groupGraphics;
  blockGraphics.graphics = entityGraphics->graphics;
  Host().KVXRootBaseWithGraphicsSet(block.Get(), &blockGraphics);
  // Has to come after the name-only record above, so that the entity's own data has the last word.
  Host().KVXRootBaseSet(block.Get(), &*entityBase);
  return block;
}

}  // namespace ZR
