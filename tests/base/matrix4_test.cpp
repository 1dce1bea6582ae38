/*
 * Fixes the conventions of Matrix4 and Box3d with small values that can be checked by hand: the
 * order of products and rotations, the layout of the elements, and the cases in which an inverse
 * or a valid box does not exist.
 */
#include "base/matrix4.h"

#include <numbers>

#include "support/near.h"

namespace ZR::Testing {
namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;

TEST(Matrix4, IdentityIsExact) {
  Matrix4 m;
  m[1] = -0.0;
  EXPECT_TRUE(m.IsIdentity());
  m[12] = 1e-300;
  EXPECT_FALSE(m.IsIdentity());
}

TEST(Matrix4, ProductAppliesItsRightFactorFirst) {
  const Matrix4 scale = Matrix4::FromAxes({2, 0, 0}, {0, 3, 0}, {0, 0, 4});
  Matrix4 move;
  move.Translate({1, 1, 1});
  // Moving first gives (2, 1, 1), then scaling (4, 3, 4); scaling first gives (2, 0, 0), then
  // moving (3, 1, 1).
  EXPECT_EQ((scale * move).TransformPoint({1, 0, 0}), (Vec3d{4, 3, 4}));
  EXPECT_EQ((move * scale).TransformPoint({1, 0, 0}), (Vec3d{3, 1, 1}));
  EXPECT_THAT((Matrix4::FromRotationAngles(1, 2, 3) * scale).GetAxisScales(), IsNear({2, 3, 4}));
}

TEST(Matrix4, RotationAnglesTurnBackwardsAboutZThenYThenX) {
  const auto turn = [](double alpha, double beta, double gamma, Vec3d point) {
    return Matrix4::FromRotationAngles(alpha, beta, gamma).TransformPoint(point);
  };
  EXPECT_THAT(turn(kQuarterTurn, 0, 0, {0, 1, 0}), IsNear({0, 0, -1}));
  EXPECT_THAT(turn(0, kQuarterTurn, 0, {0, 0, 1}), IsNear({-1, 0, 0}));
  EXPECT_THAT(turn(0, 0, kQuarterTurn, {1, 0, 0}), IsNear({0, -1, 0}));
  // About Z the point goes to (0, -1, 0), then about X to (0, 0, 1). With X first it would end at
  // (0, -1, 0).
  EXPECT_THAT(turn(kQuarterTurn, 0, kQuarterTurn, {1, 0, 0}), IsNear({0, 0, 1}));
}

TEST(Matrix4, InverseUndoesTheMatrixOrDoesNotExist) {
  Matrix4 m = Matrix4::FromAxes({2, 1, 0}, {-1, 3, 1}, {0, 5, -4}, {7, 8, 9});
  EXPECT_THAT(m.Invert().value().TransformPoint(m.TransformPoint({1, 2, 3})), IsNear({1, 2, 3}));

  // The determinant becomes -38 times 1e-39: not zero, but still too small for an inverse.
  m[15] = 1e-39;
  EXPECT_FALSE(m.Invert());
  EXPECT_FALSE(Matrix4::FromAxes({}, {0, 1, 0}, {0, 0, 1}).Invert());
}

TEST(Matrix4, ShortFormListsAxesThenTranslation) {
  const std::array<float, 12> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Matrix4 m = Matrix4::FromFloat3x4(values);
  EXPECT_THAT(m.elements, testing::ElementsAre(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));
  EXPECT_EQ(m.ToFloat3x4(), values);
}

TEST(Matrix4, TransformedBoxHoldsAllEightCorners) {
  const Matrix4 eighthTurn = Matrix4::FromRotationAngles(0, 0, kQuarterTurn / 2);
  // The corners at (-1, -1) and (1, 1) land on the x axis, so they alone would give a box without
  // extent in y; the other two reach sqrt(2) there.
  const Box3d box = eighthTurn.TransformBox({{-1, -1, 0}, {1, 1, 1}});
  EXPECT_THAT(box.min, IsNear({-std::numbers::sqrt2, -std::numbers::sqrt2, 0}));
  EXPECT_THAT(box.max, IsNear({std::numbers::sqrt2, std::numbers::sqrt2, 1}));
  EXPECT_FALSE(eighthTurn.TransformBox({}).IsValid());
}

TEST(Box, ExtendingABoxThatIsNotValidStartsItAfresh) {
  Box3d box = {{1, 0, 0}, {-1, 0, 0}};
  ExtendBox(box, {5, 5, 5});
  EXPECT_EQ(box, (Box3d{{5, 5, 5}, {5, 5, 5}}));
  ExtendBox(box, {6, 4, 5});
  EXPECT_EQ(box, (Box3d{{5, 4, 5}, {6, 5, 5}}));
}

}  // namespace
}  // namespace ZR::Testing
