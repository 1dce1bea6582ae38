/*
 * Builds cylinders, cones, spheres and tori as B-rep models from surfaces of revolution. Each
 * begins with one face that makes a full turn in u. The sphere and the torus close on themselves
 * and need no more, while AddCapped gives the cylinder and the cone a disc at each end, joined to
 * the side by a shared circular edge.
 */
#include "standin/shapes/round_solids.h"

#include <cmath>
#include <numbers>

#include "standin/curves.h"
#include "standin/shapes/solids.h"
#include "standin/surfaces.h"

namespace ZR::StandIn {
namespace {

constexpr double kPi = std::numbers::pi;

// The radius means what the profile of the surface makes of it: for a cone the radius at height 0,
// for a torus the distance from the axis to the middle of the tube.
template <typename Round>
Round& AddRound(const Placement& placement, double radius) {
  Round& surface = Add<Round>();
  surface.placement = placement;
  surface.radius = radius;
  return surface;
}

Face& AddFullTurn(const RoundSurface& surface, Interval v) {
  Face& face = Add<Face>();
  face.surface = surface;
  face.u = {0, 2 * kPi};
  face.v = v;
  return face;
}

Entity AddLoop(Entity edge, Entity uvCurve, bool reversed) {
  CoEdge& coEdge = Add<CoEdge>();
  coEdge.edge = edge;
  coEdge.uvCurve = uvCurve;
  coEdge.reversed = reversed;
  Loop& loop = Add<Loop>();
  loop.coEdges = {coEdge};
  return loop;
}

// Ends the side at a height with a circular edge, and gives the disc that closes it there.
Entity AddCap(const RoundSurface& surface, Face& side, double height, bool isBottom) {
  Placement level = surface.placement;
  level.origin = level.ToMatrix().TransformPoint({0, 0, height});
  UniqueVertex& seam = Add<UniqueVertex>();
  seam.point = surface.PointAt(0, height);
  Edge& rim = Add<Edge>();
  rim.curve = AddCircle(level, surface.ProfileAt(height).x);
  // The rim is a full circle, so it starts and ends at the one vertex, and a single coedge makes a
  // whole loop.
  rim.startVertex = rim.endVertex = seam;
  // In the side's parameters the rim is a straight line at constant v. Passing the height as v
  // works because v is the height on cylinders and cones; it would not on a sphere.
  side.loops.push_back(AddLoop(rim, AddLine({0, height, 0}, {2 * kPi, height, 0}), !isBottom));

  Face& disc = Add<Face>();
  disc.surface = AddPlane(level);
  // Both discs lie in planes with the axes of the placement, so the bottom one has to be turned to
  // face out of the solid. The disc also runs along the rim against the direction of the side.
  disc.reversed = isBottom;
  disc.loops = {AddLoop(rim, {}, isBottom)};
  return disc;
}

BrepModel& AddCapped(const RoundSurface& surface, double height) {
  Face& side = AddFullTurn(surface, {0, height});
  // The braces evaluate from left to right, so the side lists its bottom loop before its top one.
  return AddBrepModel({side, AddCap(surface, side, 0, true), AddCap(surface, side, height, false)});
}

}  // namespace

BrepModel& AddCylinder(const Placement& placement, double radius, double height) {
  return AddCapped(AddRound<Cylinder>(placement, radius), height);
}

BrepModel& AddCone(const Placement& placement, double bottomRadius, double topRadius,
                   double height) {
  Cone& cone = AddRound<Cone>(placement, bottomRadius);
  // The angle is chosen so that the profile reaches topRadius at the full height. Radii 2 and 1
  // over height 1 give -45 degrees, and 2 + 1 * tan(-45 degrees) = 1.
  cone.angle = std::atan2(topRadius - bottomRadius, height);
  return AddCapped(cone, height);
}

BrepModel& AddSphere(const Placement& placement, double radius) {
  return AddBrepModel({AddFullTurn(AddRound<Sphere>(placement, radius), {-kPi / 2, kPi / 2})});
}

BrepModel& AddTorus(const Placement& placement, double radius, double tubeRadius) {
  Torus& torus = AddRound<Torus>(placement, radius);
  torus.tubeRadius = tubeRadius;
  return AddBrepModel({AddFullTurn(torus, {0, 2 * kPi})});
}

}  // namespace ZR::StandIn
