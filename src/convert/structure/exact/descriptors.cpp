/*
 * Reads curves and surfaces from the host and reduces them to small descriptors in the viewer's
 * units. Surfaces are chosen by type: the analytic ones give their radii, origin and axis, others
 * only a code for their kind. Curves end up as a circle, or as a line or general curve with a
 * measured length. A spline is first offered to the host for simplification. An edge without a
 * curve in space is measured on a temporary curve built from its coedge and face.
 */
#include "convert/structure/exact/descriptors.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "host/host_record.h"
#include "host/owned_entity.h"
#include "host/records/analytic.h"
#include "host/records/topology.h"
#include "traversal/seen_set.h"

namespace ZR {
namespace {

// The surfaces that are stored as their kind alone, in the order of their codes.
constexpr std::array kKindsWithoutParameters = {
    EntityType::Blend01Surface,   EntityType::Blend02Surface,     EntityType::Blend03Surface,
    EntityType::NurbsSurface,     EntityType::CylindricalSurface, EntityType::OffsetSurface,
    EntityType::PipeSurface,      EntityType::RuledSurface,       EntityType::RevolutionSurface,
    EntityType::ExtrusionSurface, EntityType::SurfaceFromCurves,  EntityType::TransformedSurface};
// A code is the first code plus the position in the array, so NurbsSurface, at position 3, gets
// the first code plus 3. The assertion below catches a list that has grown or shrunk without the
// enumeration, but not two entries that have changed places.
constexpr auto kFirstKindCode = static_cast<size_t>(DescriptorCode::FirstSurfaceKind);
static_assert(kFirstKindCode + kKindsWithoutParameters.size() - 1 ==
              static_cast<size_t>(DescriptorCode::LastSurfaceKind));

// A type that isn't in the list gets no descriptor.
std::optional<FaceDescriptor> DescribeKind(EntityType type) {
  const auto* kind = std::ranges::find(kKindsWithoutParameters, type);
  if (kind == kKindsWithoutParameters.end()) return std::nullopt;
  return SurfaceKindDescriptor{static_cast<DescriptorCode>(
      kFirstKindCode + static_cast<size_t>(kind - kKindsWithoutParameters.begin()))};
}

// Multiplies in double precision and rounds to float only at the end. A length of 12.5 at a scale
// of 0.001 becomes 0.0125.
float Scaled(double length, double scale) { return static_cast<float>(length * scale); }

Vec3f OriginOf(const CartesianTransformationData& placement, double scale) {
  return (placement.origin.ToVec3() * scale).As<float>();
}

// Calls `describe` with the surface's record, its origin and its axis. The axis is the third one of
// the frame, so that in a mirrored frame a plane still faces out and a cone widens the right way.
template <typename Record, typename Describe>
std::optional<FaceDescriptor> DescribeAs(Entity surface, double scale, Describe describe) {
  const HostRecord<Record> record(surface);
  if (!record) return std::nullopt;
  const CartesianTransformationData& placement = record->placement;
  return describe(*record, OriginOf(placement, scale), placement.ThirdAxis().As<float>());
}

// Describes the full circle, whatever part of it an edge uses, so no interval is needed. The null
// test matters for a spline, whose simplified curve may be missing.
std::optional<EdgeDescriptor> DescribeCircle(Entity curve, double scale) {
  const HostRecord<CircleData> circle(curve);
  if (!curve || !circle) return std::nullopt;
  return CircleDescriptor{Scaled(circle->radius, scale), OriginOf(circle->placement, scale),
                          Normalized(circle->placement.ThirdAxis()).As<float>()};
}

// For descriptors that consist of a length alone. The type has to be named by the caller, since no
// argument reveals it.
template <typename Descriptor>
std::optional<EdgeDescriptor> DescribeLength(Entity curve, const IntervalData* interval,
                                             double scale) {
  double length = 0;
  if (Failed(Host().KVXCurveLength(curve, interval, &length))) return std::nullopt;
  return Descriptor{Scaled(length, scale)};
}

// A spline may be a line or a circle in disguise.
std::optional<EdgeDescriptor> DescribeSpline(Entity curve, const IntervalData* interval,
                                             double scale) {
  constexpr double kTolerance = 1e-5;
  constexpr std::array kPreferred = {EntityType::Line, EntityType::Circle};
  // Owns the curve that the host may create, and releases it on return.
  OwnedEntity simplified;
  SimplifiedCurve result = SimplifiedCurve::Nothing;
  if (Failed(Host().KVXSimplifyCurveWithAnalytics(curve, kTolerance, kPreferred.size(),
                                                  kPreferred.data(), simplified.Receive(),
                                                  &result))) {
    // A failed call may have left something in `result`. Resetting it sends the spline to the
    // default case, where it is measured as a general curve.
    result = SimplifiedCurve::Nothing;
  }
  // The host may hand back the model's own curve, which must not be deleted.
  if (simplified.Get() == curve) std::ignore = simplified.Detach();

  // A new circle is read from the simplified curve, and one that was a circle already from the
  // original, which `simplified` no longer holds by now. A line needs only its length. That is
  // measured on the original curve, because the interval refers to that curve's parameters.
  switch (result) {
    case SimplifiedCurve::NewCircle: return DescribeCircle(simplified.Get(), scale);
    case SimplifiedCurve::AlreadyCircle: return DescribeCircle(curve, scale);
    case SimplifiedCurve::NewLine:
    case SimplifiedCurve::AlreadyLine:
      return DescribeLength<LineDescriptor>(curve, interval, scale);
    default: return DescribeLength<CurveDescriptor>(curve, interval, scale);
  }
}

// Climbs from an edge through its first coedge and that one's loop. Null when no face is reached.
Entity FindOwningFace(Entity owners, Entity edge, HostRecord<CoEdgeData>& coEdge) {
  SeenSet<Entity> seen;
  for (Entity owned = edge; owned && seen.Insert(owned);) {
    const HostRecord<TopologyOwners> list(owners, owned);
    if (list->Owners().empty()) return {};
    owned = list->Owners().front();
    const EntityType type = TypeOf(owned);
    if (type == EntityType::Face) return owned;
    if (type == EntityType::Unknown) return {};
    if (type == EntityType::CoEdge && Failed(coEdge.Fetch(owned))) return {};
  }
  return {};
}

}  // namespace

// Only a plane heeds `reversed`; the other kinds ignore it. Lengths are scaled, but the angle of a
// cone is not.
std::optional<FaceDescriptor> DescribeSurface(Entity surface, bool reversed, double scale) {
  switch (const EntityType type = TypeOf(surface)) {
    case EntityType::Plane:
      return DescribeAs<PlaneData>(surface, scale, [&](const PlaneData&, Vec3f origin, Vec3f axis) {
        return PlaneDescriptor{origin, reversed ? -axis : axis};
      });
    case EntityType::Cylinder:
      return DescribeAs<CylinderData>(
          surface, scale, [&](const auto& cylinder, Vec3f origin, Vec3f axis) {
            return CylinderDescriptor{Scaled(cylinder.radius, scale), origin, axis};
          });
    case EntityType::Cone:
      return DescribeAs<ConeData>(surface, scale, [&](const auto& cone, Vec3f origin, Vec3f axis) {
        return ConeDescriptor{Scaled(cone.radius, scale), origin, axis,
                              static_cast<float>(cone.angle)};
      });
    case EntityType::Sphere:
      return DescribeAs<SphereData>(
          surface, scale, [&](const auto& sphere, Vec3f centre, Vec3f axis) {
            return SphereDescriptor{Scaled(sphere.radius, scale), centre, axis};
          });
    case EntityType::Torus:
      return DescribeAs<TorusData>(
          surface, scale, [&](const auto& torus, Vec3f centre, Vec3f axis) {
            return TorusDescriptor{Scaled(torus.firstRadius, scale),
                                   Scaled(torus.secondRadius, scale), centre, axis};
          });
    default: return DescribeKind(type);
  }
}

// A circle ignores the interval, while lines and other curves are measured over it.
std::optional<EdgeDescriptor> DescribeCurve(Entity curve, const IntervalData* interval,
                                            double scale) {
  switch (TypeOf(curve)) {
    case EntityType::NurbsCurve: return DescribeSpline(curve, interval, scale);
    case EntityType::Circle: return DescribeCircle(curve, scale);
    case EntityType::Line: return DescribeLength<LineDescriptor>(curve, interval, scale);
    default: return DescribeLength<CurveDescriptor>(curve, interval, scale);
  }
}

std::optional<EdgeDescriptor> DescribeEdgeOnFace(Entity owners, Entity edge, double scale) {
  // Filled by FindOwningFace on its way up, so it may be used only once a face has been found.
  HostRecord<CoEdgeData> coEdge;
  const Entity faceEntity = FindOwningFace(owners, edge, coEdge);
  const HostRecord<FaceData> face(faceEntity);
  if (!faceEntity || !face) return std::nullopt;

  const HostRecord<IntervalData> interval(coEdge->uvCurve);
  // The placement is the identity: the x and y axes at unit scale with no offset. The surface thus
  // stays where the face has it.
  const CurveOnSurfaceData record = {
      .placement = {.firstAxis = {.x = 1},
                    .secondAxis = {.y = 1},
                    .scale = Vector3dData::From({1, 1, 1}),
                    .behaviour =
                        TransformationBehaviour::kTranslate | TransformationBehaviour::kRotate},
      .parameterisation = {.interval = *interval},
      .uvCurve = coEdge->uvCurve,
      .surface = face->surface};
  OwnedEntity curve;
  Host().KVXCrvOnSurfCreate(&record, curve.Receive());
  // The interval is already part of the curve, so the whole curve is measured. If that fails, the
  // edge still gets a default CurveDescriptor, unlike an edge without a face, which gets none.
  return DescribeLength<CurveDescriptor>(curve.Get(), nullptr, scale).value_or(CurveDescriptor{});
}

}  // namespace ZR
