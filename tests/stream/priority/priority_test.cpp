/*
 * These tests cover how stream requests are ranked and how views are followed. A table keyed by
 * size is compared with a sorted set, a sequence of camera requests is replayed against the change
 * flag and the generation number, and boxes are tested against the frustum of an orthographic
 * view. The view steps depend on one another, because each request is judged against state left by
 * earlier ones.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>

#include "stream/priority/size_class_table.h"
#include "stream/priority/stream_view.h"
#include "stream/priority/view_math.h"

namespace ZR::Store {
namespace {

struct Item {
  float priority;
};

TEST(SizeClassTableTest, ServesTheHighestFirstAndWhatIsBelowTheRangeInArrivalOrder) {
  SizeClassTable<Item> table;
  table.SetRange(1e6f, 1);
  // All lie below the lower end of the range, 1, so they must come out last and in just this
  // order, not sorted by size.
  const std::vector<float> small = {0.25f, 0, 0.75f, 0.5f};
  for (const float size : small) table.Push(size, {size});

  std::mt19937 random(1);
  std::multiset<float, std::greater<>> expected;
  // After 3000 random steps the loop goes on until the set is drained. While the set is empty it
  // only pushes, so no pop here can reach the small items that wait beneath.
  for (int step = 0; step < 3000 || !expected.empty(); ++step) {
    if (step < 3000 && (expected.empty() || random() % 2 == 0)) {
      const float size = std::pow(10.0f, std::uniform_real_distribution<float>(0, 4)(random));
      table.Push(size, {size});
      expected.insert(size);
    } else {
      ASSERT_EQ(table.Pop().priority, expected.extract(expected.begin()).value());
    }
  }
  for (const float size : small) EXPECT_EQ(table.Pop().priority, size);
  EXPECT_TRUE(table.Empty());
}

TEST(SizeClassTableTest, ClassesDoubleOverARangeOfThirtyOneOctaves) {
  SizeClasses classes;
  classes.SetRange(std::ldexp(1.0f, 31), 1);
  // Class 0 is what lies below the range, and class 1 reaches up to 8. From there each class spans
  // one doubling, so class k starts at 2^(k+1): 65000 is below 65536 and falls in 14, 66000 in 15.
  // Larger sizes stay in the last class.
  const std::vector<std::pair<float, size_t>> cases = {
      {0.99f, 0}, {1, 1}, {7.9f, 1}, {8.1f, 2}, {17, 3}, {65000, 14}, {66000, 15}, {1e30f, 15}};
  for (const auto& [size, sizeClass] : cases) EXPECT_EQ(classes.ClassOf(size), sizeClass) << size;
}

// The target goes round the y axis on a unit circle: 0 degrees gives (0, 0, -1) and 90 degrees (1,
// 0, 0).
StreamRequest Turned(double degrees, double width = 2) {
  const double angle = degrees * std::numbers::pi / 180;
  return {.camera = StreamCamera{.target = {std::sin(angle), 0, -std::cos(angle)},
                                 .up = {0, 1, 0},
                                 .width = width,
                                 .height = 1}};
}

TEST(StreamViewsTest, OnlyTurningFarAndZoomingInBeginAGeneration) {
  StreamViews views;
  EXPECT_FALSE(views.UpdateViewFromRequest({}));
  EXPECT_EQ(views.ByNumber().at(0).viewportWidth, 1);
  // The turn is measured from the view that began the generation, not from the last request: 11
  // degrees follows 9 but is 11 away from 0. A wider window keeps the generation, while the
  // slightest narrowing begins one, even where the view is reported as unchanged.
  const std::vector<std::tuple<StreamRequest, bool, uint32_t>> steps = {
      {Turned(0), true, 1},  {Turned(0.001), false, 1}, {Turned(9), true, 1},
      {Turned(11), true, 2}, {Turned(11, 3), true, 2},  {Turned(11, 2.99999), false, 3}};
  for (const auto& [request, changes, generation] : steps) {
    EXPECT_EQ(views.UpdateViewFromRequest(request), changes);
    EXPECT_EQ(views.Generation(), generation);
  }
}

TEST(StreamViewsTest, AnUnknownProjectionKeepsTheLastOne) {
  StreamViews views;
  StreamRequest unknown = Turned(0);
  unknown.camera->projection = StreamProjection{7};
  EXPECT_FALSE(views.UpdateViewFromRequest(unknown));
  EXPECT_FALSE(views.ByNumber().at(0).matrices);
  EXPECT_TRUE(views.UpdateViewFromRequest(Turned(0)));
  // The camera is otherwise the same as the one just accepted, so the unknown projection alone
  // must not count as a change.
  EXPECT_FALSE(views.UpdateViewFromRequest(unknown));
}

TEST(FrustumTest, TheWindowIsWidenedToTheViewportAndTouchingIsOutside) {
  StreamViews views;
  views.UpdateViewFromRequest({.camera = StreamCamera{.projection = StreamProjection::Orthographic,
                                                      .position = {8, 0, 1},
                                                      .target = {8, 0, 0},
                                                      .up = {0, 1, 0},
                                                      .width = 4,
                                                      .height = 4},
                               .viewportAspect = 0.5});
  const StreamView::Matrices matrices = views.ByNumber().at(0).matrices.value();
  const Frustum frustum(MultiplyViewMatrices(matrices.view, matrices.projection));
  // The view spans x from 4 to 12 and y from -2 to 2.
  const std::vector<std::pair<Vec3f, bool>> cases = {{{12.9f, 0, 0}, true}, {{13, 0, 0}, false},
                                                     {{3.1f, 0, 0}, true},  {{3, 0, 0}, false},
                                                     {{8, -2.9f, 0}, true}, {{8, 3, 0}, false}};
  for (const auto& [centre, seen] : cases) {
    EXPECT_EQ(frustum.BoxIntersectsFrustum(centre, {1, 1, 1}), seen) << centre.x << ' ' << centre.y;
  }
  EXPECT_NEAR(ComputeSizeCutoff(matrices.projection, 0.25f), 0.5 * 0.5, 1e-6);
}

}  // namespace
}  // namespace ZR::Store
