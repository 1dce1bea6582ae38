/*
 * Evaluates round surfaces, describes them to the API and replaces splines by the shapes they
 * follow. A round surface supplies only its profile, and RoundSurface::PointAt turns that about
 * the axis and places it. Simplifying gathers the B-reps below a model file with BrepsOf, then has
 * Unmask change the surface of each face and the curve of each edge in place.
 */
#include "standin/surfaces.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "host/records/analytic.h"
#include "standin/curves.h"
#include "standin/items.h"
#include "standin/sdk/exports.h"
#include "standin/structure.h"
#include "standin/topology.h"

namespace ZR::StandIn {
namespace {

template <typename Round, typename Record>
void DescribeRound(const Round& surface, Record& record) {
  record.placement = surface.placement.ToRecord();
  record.radius = surface.radius;
}

void DescribeCone(const Cone& cone, ConeData& record) {
  DescribeRound(cone, record);
  record.angle = cone.angle;
}

void DescribeTorus(const Torus& torus, TorusData& record) {
  // The record calls its radii first and second, so DescribeRound, which writes to a field named
  // radius, cannot fill it.
  record = {.placement = torus.placement.ToRecord(),
            .firstRadius = torus.radius,
            .secondRadius = torus.tubeRadius};
}

// The B-rep data of every model below a model file, each once.
std::vector<Entity> BrepsOf(const ModelFile& modelFile) {
  std::vector<Entity> breps;
  std::vector<Entity> waiting = modelFile.occurrences;
  std::unordered_set<Entity> seen;
  const auto wait = [&](const std::vector<Entity>& more) {
    waiting.insert(waiting.end(), more.begin(), more.end());
  };
  while (!waiting.empty()) {
    const Entity entity = waiting.back();
    waiting.pop_back();
    // Parts may be shared and prototypes may form a ring, so an entity met before is skipped.
    // Without this a ring would keep the loop running for ever.
    if (!seen.insert(entity).second) continue;
    if (const auto* occurrence = Find<Occurrence>(entity)) {
      wait(occurrence->sons);
      // Prototypes and external data are followed too, so geometry that an occurrence gets only
      // through them is found as well.
      wait({occurrence->part, occurrence->prototype, occurrence->externalData});
    } else if (const auto* part = Find<Part>(entity)) {
      wait(part->items);
    } else if (const auto* set = Find<ItemSet>(entity)) {
      wait(set->items);
    } else if (const auto* model = Find<BrepModel>(entity); model && Find<Brep>(model->brepData)) {
      breps.push_back(model->brepData);
    }
  }
  return breps;
}

template <typename Spline>
void Unmask(Entity& geometry, std::span<const EntityType> wanted) {
  const Spline* spline = Find<Spline>(geometry);
  if (spline != nullptr && std::ranges::count(wanted, Get<Object>(spline->shape).type) > 0)
    geometry = spline->shape;
}

// The tolerance plays no part, as a spline is replaced by the very shape it holds. With no types
// given nothing changes, and a second call with the same types finds nothing left to replace.
void SimplifyModel(Entity modelFile, double /*tolerance*/, uint32_t typeCount,
                   const EntityType* types) {
  const std::span<const EntityType> wanted = HostArray(types, typeCount);
  for (const Entity brep : BrepsOf(Get<ModelFile>(modelFile))) {
    for (const Entity face : FacesOf(brep)) Unmask<NurbsSurface>(Get<Face>(face).surface, wanted);
    for (const Entity edge : EdgesOf(brep)) Unmask<NurbsCurve>(Get<Edge>(edge).curve, wanted);
  }
}

const Exports exports{
    Getter<DescribeRound<Cylinder, CylinderData>>(),
    Getter<DescribeRound<Sphere, SphereData>>(),
    Getter<DescribeCone>(),
    Getter<DescribeTorus>(),
    Function<&Api::KVXSimplifyModelFileWithAnalytics, SimplifyModel>(),
};

}  // namespace

Vec3d RoundSurface::PointAt(double u, double v) const {
  // The profile gives the distance from the axis and the height, and u turns that point before the
  // placement moves it. A torus of radius 3 and tube radius 1 has distance 4 at v = 0, so u = 90
  // degrees gives (0, 4, 0) before placement.
  const auto [distance, height] = ProfileAt(v);
  return placement.ToMatrix().TransformPoint(
      {distance * std::cos(u), distance * std::sin(u), height});
}

// The radius is the one at v = 0. Radius 2 and an angle of 45 degrees give a distance of 5 at v =
// 3.
Point2 Cone::ProfileAt(double v) const { return {radius + v * std::tan(angle), v}; }

// At v = 90 degrees the distance falls to 0, so every u gives the same pole.
Point2 Sphere::ProfileAt(double v) const { return {radius * std::cos(v), radius * std::sin(v)}; }

Point2 Torus::ProfileAt(double v) const {
  // At v = 180 degrees this is the inner side of the ring, at radius - tubeRadius from the axis.
  return {radius + tubeRadius * std::cos(v), tubeRadius * std::sin(v)};
}

}  // namespace ZR::StandIn
