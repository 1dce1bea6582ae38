#pragma once

#include <optional>
#include <vector>

#include "standin/geometry.h"

namespace ZR::StandIn {

struct TopologyContext : Object {
  std::optional<double> scale;  // Model units per unit of the vertices, curves and surfaces.
};

struct Body : Boxed {
  Entity context;
};

// B-rep data.
struct Brep : Body {
  std::vector<Entity> connexes;
};

struct Connex : Named {
  std::vector<Entity> shells;
};

struct Shell : Named {
  std::vector<Entity> faces;
  bool isClosed = false;
};

// A face on a plane is the convex polygon of its first loop; any other covers its domain. The style
// of its graphics goes to its tessellation.
struct Face : Kind<EntityType::Face> {
  Entity surface;
  std::vector<Entity> loops;
  Interval u;
  Interval v;
  bool reversed = false;  // It faces against its surface.
};

struct Loop : Named {
  std::vector<Entity> coEdges;
};

struct CoEdge : Kind<EntityType::CoEdge> {
  Entity edge;
  Entity uvCurve;
  bool reversed = false;  // It runs against its edge.
};

// Without a curve it is tessellated as the straight line between its vertices.
struct Edge : Kind<EntityType::Edge> {
  Entity startVertex;
  Entity endVertex;
  Entity curve;
  std::optional<Interval> interval;
};

struct UniqueVertex : Kind<EntityType::UniqueVertex> {
  Vec3d point;
};

struct MultipleVertex : Kind<EntityType::MultipleVertex> {
  std::vector<Vec3d> points;
};

struct SingleWireBody : Body {
  Entity wireEdge;
};

struct WireEdge : Named {
  Entity curve;
  std::optional<Interval> interval;
};

// The faces of B-rep data, and each of its edges once, in the order in which a walk meets them.
std::vector<Entity> FacesOf(Entity brepData);
std::vector<Entity> EdgesOf(Entity brepData);

}  // namespace ZR::StandIn
