/*
 * Pins the conventions of the geometry helpers with small worked cases: a matrix holds the images
 * of the three axes followed by the shift, boxes are taken over transformed corners, and empty or
 * degenerate input gives zeros.
 */
#include "stream/geometry.h"

#include <gmock/gmock.h>

#include <cmath>

#include "support/near.h"

namespace ZR::Store {
namespace {

using Testing::IsNear;

TEST(StreamGeometry, CornersChangeFastestInZ) {
  EXPECT_THAT(BoxCornerPoints({{0, 1, 2}, {3, 4, 5}}),
              testing::ElementsAreArray<Vec3d>({{0, 1, 2},
                                                {0, 1, 5},
                                                {0, 4, 2},
                                                {0, 4, 5},
                                                {3, 1, 2},
                                                {3, 1, 5},
                                                {3, 4, 2},
                                                {3, 4, 5}}));
}

TEST(StreamGeometry, ARotatedBoxIsMeasuredByAllItsCorners) {
  // Corner (0,1,0) goes to (9,21,30) and (1,0,0) to (11,21,30). The minimum and maximum corners
  // alone both land at x = 10 and would give a box without width.
  const Matrix3x4 eighthTurnAndGrow = {1, 1, 0, -1, 1, 0, 0, 0, 2, 10, 20, 30};
  EXPECT_EQ(TransformBox(eighthTurnAndGrow, {{0, 0, 0}, {1, 1, 1}}),
            (Box3f{{9, 20, 30}, {11, 22, 32}}));
}

TEST(StreamGeometry, BoxOfNoPointsIsZeroAndANanSpoilsABox) {
  EXPECT_EQ(BoxOfPoints({}), (Box3f{{0, 0, 0}, {0, 0, 0}}));
  const Vec3d points[] = {{1, 2, 3}, {0, std::nan(""), 0}};
  EXPECT_FALSE(BoxOfPoints(points).IsValid());
}

TEST(StreamGeometry, ComposingAppliesTheFirstTransformFirst) {
  const Matrix3x4 stretchAndShift = {2, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0};
  const Matrix3x4 quarterTurnAndLift = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 7};
  Vec3d point[] = {{1, 2, 3}};
  // (1,2,3) is stretched and shifted to (7,2,3), then turned to (-2,7,3) and lifted to z = 10. The
  // other order would give (1,1,10).
  TransformPointsAffine(ComposeTransforms(stretchAndShift, quarterTurnAndLift), point);
  EXPECT_EQ(point[0], (Vec3d{-2, 7, 10}));
}

TEST(StreamGeometry, ARayHasAUnitDirectionOrNone) {
  EXPECT_THAT(MakeRay({1, 1, 1}, {4, 5, 1}).direction, IsNear({0.6, 0.8, 0}));
  EXPECT_EQ(MakeRay({1, 1, 1}, {1, 1, 1}).direction, Vec3d{});
}

}  // namespace
}  // namespace ZR::Store
