#pragma once

#include <vector>

#include "standin/items.h"

namespace ZR::StandIn {

struct DrawingModel : Named {
  std::vector<Entity> sheets;
};

struct SheetFormat : Named {
  Point2 size;
};

struct DrawingSheet : Named {
  Entity format;
  bool hasFrame = false;
  Point2 size;
  Point2 referencePoint;
  double scale = 1;
  Entity backgroundBlock;
  std::vector<Entity> blocks;
  std::vector<Entity> views;
};

struct DrawingView : Named {
  Point2 origin;
  Point2 position;
  double angle = 0;
  double scale = 1;
  Entity backgroundBlock;
  std::vector<Entity> blocks;
};

// A curve, an area or a text of a block.
struct DrawingEntity : Named {
  Entity tessellation;
};

struct DrawingPicture : Kind<EntityType::DrawingPicture, DrawingEntity> {
  uint32_t picture = kNoIndex;
  Point2 position;
  Point2 extent;
};

// Only a block of a single entity can be tessellated: it takes that entity's tessellation.
struct DrawingBlock : Kind<EntityType::DrawingBlockBasic, Item> {
  void Tessellate(const TessellationParameters& parameters) override;

  std::vector<Entity> entities;
  std::vector<Entity> markups;
  std::vector<Entity> subBlocks;
};

struct DrawingOperator : Kind<EntityType::DrawingBlockOperator, Item> {
  std::vector<Entity> markups;
  std::vector<Entity> subEntities;
};

DrawingEntity& AddDrawingEntity(Entity tessellation, std::optional<Graphics> graphics = {});
DrawingBlock& AddDrawingBlock(std::vector<Entity> entities);
DrawingModel& AddDrawingModel(std::vector<Entity> sheets);

// A sheet with a format of that size and a frame around it.
DrawingSheet& AddFramedSheet(Text name, Point2 size);

}  // namespace ZR::StandIn
