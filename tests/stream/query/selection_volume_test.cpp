// The answers at the very boundary, which random scenes don't reach.

#include "stream/query/selection_volume.h"

#include "support/near.h"

namespace ZR::Store {
namespace {

using enum Containment;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks volumes and clipping with hand-picked shapes that lie on or close to a limit. A plane
// keeps the points where the dot product with its normal plus the offset is not negative, so this
// one keeps 2x >= 0.
constexpr Plane kFromZero = {{2, 0, 0}, 0};  // x >= 0, with a normal that is not of length 1
constexpr Plane kUpToOne = {{-1, 0, 0}, 1};

TEST(SelectionVolume, WhatOnlyTouchesAPlaneFromOutsideIsOutside) {
  const ConvexVolume volume({&kFromZero, 1}, {});
  EXPECT_EQ(volume.ClassifyBox({{-1, 0, 0}, {0, 1, 1}}), Outside);
  EXPECT_EQ(volume.ClassifyBox({{0, 0, 0}, {1, 1, 1}}), Inside);
  EXPECT_FALSE(volume.DistanceIfTouchingSphere({{-2, 0, 0}, 4}));
  EXPECT_EQ(volume.ClassifySphere({{2, 0, 0}, 4}), Inside);
  // The 4 is a squared radius. From 1.9 a radius of 2 reaches x = -0.1, so the sphere crosses;
  // comparing the undivided plane value 3.8 with the radius would call it inside.
  EXPECT_EQ(volume.ClassifySphere({{1.9, 0, 0}, 4}), Crossing);
}

TEST(SelectionVolume, ASphereIsGenerousToSpheresAndExactWithTheRest) {
  const SphereVolume volume({}, 2);
  Vec3d contact;
  // The far side of this sphere is at 2.9, beyond the volume's radius of 2, and it still counts as
  // inside.
  EXPECT_EQ(volume.ClassifySphere({{1.9, 0, 0}, 1}), Inside);
  EXPECT_EQ(volume.ClassifySphere({{3, 0, 0}, 1}), Crossing);
  EXPECT_EQ(volume.ClassifyBox({{1.5, 1.5, -1}, {3, 3, 1}}), Outside);
  EXPECT_EQ(volume.ClassifySegment({{{-5, 1, 0}, {5, 1, 0}}}, contact), Crossing);
  EXPECT_EQ(volume.ClassifySegment({{{-5, 1, 0}, {-3, 1, 0}}}, contact), Outside);
  // Every corner and edge is farther away than 2, but the interior passes (0, 0, 1), at a distance
  // of 1.
  EXPECT_EQ(volume.ClassifyTriangle({{{-9, -9, 1}, {9, -9, 1}, {0, 9, 1}}}, contact), Crossing);
  EXPECT_EQ(volume.ClassifyTriangle({{{3, 0, 1}, {9, -9, 1}, {9, 9, 1}}}, contact), Outside);
}

TEST(Primitives, APieceOfSeveralPlanesCutsSegmentsButNotTriangles) {
  const std::vector<ClipPiece> slab = {{kFromZero, kUpToOne}};
  EXPECT_THAT(ClipByPieces(slab, Segment{{{-1, 0, 0}, {3, 0, 0}}}),
              ElementsAre(Segment{{{-1, 0, 0}, {0, 0, 0}}}, Segment{{{1, 0, 0}, {3, 0, 0}}}));
  EXPECT_THAT(ClipByPieces(slab, Segment{{{0.25, 0, 0}, {0.75, 0, 0}}}), IsEmpty());
  const Triangle triangle = {{{-1, 0, 0}, {3, 0, 0}, {0, 1, 0}}};
  EXPECT_THAT(ClipByPieces(slab, triangle), ElementsAre(triangle));
  // Even the identity enlarges the bound, from a squared radius of 1 to 6.006675, so the result is
  // not a tight sphere.
  EXPECT_NEAR(TransformBoundingSphere({{}, 1}, kIdentity3x4).squaredRadius, 3 * 1.415 * 1.415,
              1e-12);
}

}  // namespace
}  // namespace ZR::Store
