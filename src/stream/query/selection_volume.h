#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/query/primitives.h"

namespace ZR::Store {

// Where something lies. The values are bits: what has parts outside and inside is crossing.
enum class Containment : uint32_t { Untested = 0, Outside = 1, Inside = 2, Crossing = 3 };

constexpr Containment operator|(Containment a, Containment b) {
  return Containment{static_cast<uint32_t>(a) | static_cast<uint32_t>(b)};
}

constexpr bool Touches(Containment c) {
  return c == Containment::Inside || c == Containment::Crossing;
}

// The region that a query asks about.
class SelectionVolume {
 public:
  virtual ~SelectionVolume() = default;

  // Whether an object whose bounding sphere is inside is taken without a look at its primitives.
  virtual bool InsideIsFinal() const { return true; }

  // From the point by which hits are ordered.
  double SquaredDistance(Vec3d point) const { return LengthSquared(point - reference_); }

  // That of the sphere's centre, unless the sphere is outside.
  std::optional<double> DistanceIfTouchingSphere(const Sphere& sphere) const;

  virtual bool ContainsPoint(Vec3d point) const = 0;
  virtual Containment ClassifyBox(const Box3d& box) const = 0;
  virtual Containment ClassifySphere(const Sphere& sphere) const = 0;

  // These two also give a point of contact, which means nothing for what is outside.
  virtual Containment ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const = 0;
  virtual Containment ClassifySegment(const Segment& segment, Vec3d& contact) const = 0;

 protected:
  explicit SelectionVolume(Vec3d reference) : reference_(reference) {}

 private:
  Vec3d reference_;
};

// What lies inside all of some planes. A box or a sphere that only touches from outside is outside.
class ConvexVolume : public SelectionVolume {
 public:
  ConvexVolume(std::span<const Plane> planes, Vec3d reference)
      : SelectionVolume(reference), planes_(planes.begin(), planes.end()) {}

  bool ContainsPoint(Vec3d point) const override { return PlanesContainPoint(planes_, point); }
  Containment ClassifyBox(const Box3d& box) const override;
  Containment ClassifySphere(const Sphere& sphere) const override;
  Containment ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const override;
  Containment ClassifySegment(const Segment& segment, Vec3d& contact) const override;

 private:
  std::vector<Plane> planes_;
  mutable std::vector<Triangle> clipped_;
  mutable std::vector<Triangle> scratch_;
};

// A narrow frustum, in which only the ray itself counts for triangles.
class PickVolume final : public ConvexVolume {
 public:
  PickVolume(std::span<const Plane, 5> frustum, const Ray& ray)
      : ConvexVolume(frustum, ray.origin), ray_(ray) {}

  bool InsideIsFinal() const override { return false; }
  Containment ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const override;

 private:
  Ray ray_;
};

class SphereVolume final : public SelectionVolume {
 public:
  SphereVolume(Vec3d centre, double radius)
      : SelectionVolume(centre), sphere_{centre, radius * radius}, radius_(radius) {}

  bool ContainsPoint(Vec3d point) const override {
    return !(SquaredDistance(point) > sphere_.squaredRadius);
  }
  Containment ClassifyBox(const Box3d& box) const override;

  // Generous: a sphere that is no larger than this one is inside as soon as its centre is.
  Containment ClassifySphere(const Sphere& sphere) const override;
  Containment ClassifyTriangle(const Triangle& triangle, Vec3d& contact) const override;
  Containment ClassifySegment(const Segment& segment, Vec3d& contact) const override;

 private:
  bool IsPiercedBy(Vec3d start, Vec3d end) const;

  Sphere sphere_;
  double radius_;
};

}  // namespace ZR::Store
