#pragma once

#include <vector>

#include "host/records/tessellation.h"
#include "standin/geometry.h"

namespace ZR::StandIn {

// A representation item.
struct Item : Boxed {
  // Works out the tessellation anew. An item that has nothing to work from keeps the one it has.
  virtual void Tessellate(const TessellationParameters&) {}

  // Replaces the tessellation by one that lives only until it is released or replaced in turn.
  void SetComputedTessellation(Entity computed) {
    computedTessellation = Dependent(computed);
    tessellation = computed;
  }

  Entity tessellation;
  Entity coordinateSystem;
  Dependent computedTessellation;
};

// Tessellated from its topology, unless it was given a tessellation.
struct BrepModel : Kind<EntityType::BrepModel, Item> {
  void Tessellate(const TessellationParameters& parameters) override;

  Entity brepData;
};

struct PolyBrepModel : Kind<EntityType::PolyBrepModel, Item> {
  bool isClosed = false;
};

struct CurveItem : Kind<EntityType::Curve, Item> {
  Entity wireBody;
};

struct PolyWire : Kind<EntityType::PolyWire, Item> {
  void Tessellate(const TessellationParameters& parameters) override;

  std::vector<std::vector<Vec3d>> polylines;
};

struct PointSet : Kind<EntityType::PointSet, Item> {
  std::vector<Vec3d> points;
};

struct ItemSet : Kind<EntityType::Set, Item> {
  std::vector<Entity> items;
};

// An item of its own, and what places other items.
struct CoordinateSystem : Kind<EntityType::CoordinateSystem, Item> {
  Entity transformation;
};

PointSet& AddPointSet(std::vector<Vec3d> points);
ItemSet& AddSet(std::vector<Entity> items);
CoordinateSystem& AddCoordinateSystem(Entity transformation);

}  // namespace ZR::StandIn
