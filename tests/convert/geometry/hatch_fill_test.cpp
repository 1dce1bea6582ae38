/*
 * Checks how families of parallel lines are laid over a box, and how a whole hatch becomes an
 * instance with a mesh of lines and a clip region. SegmentEnds gives two points for each line, in
 * line order.
 */
#include "convert/geometry/hatch_fill.h"

#include <cmath>
#include <numbers>

#include "support/near.h"
#include "support/stored_model.h"

namespace ZR::Testing {
namespace {

constexpr Box3d kBox = {{0, 0, 0}, {10, 5, 0}};

std::vector<Vec3f> SegmentEnds(const HatchFamily& family) {
  std::vector<Vec3f> ends;
  AddHatchFamilySegments(family, kBox, ends);
  return ends;
}

TEST(HatchFill, AxisAlignedLinesSpanTheBox) {
  const std::vector<Vec3f> level = SegmentEnds({.offsetY = 1});
  // Seven lines with two ends each, at y from -1 to 5: the range starts one line before the box.
  ASSERT_EQ(level.size(), 14u);
  EXPECT_THAT(std::span(level).first(2),
              testing::ElementsAre(IsNear({0, -1, 0}), IsNear({10, -1, 0})));
  EXPECT_THAT(std::span(level).last(2),
              testing::ElementsAre(IsNear({0, 5, 0}), IsNear({10, 5, 0})));

  const std::vector<Vec3f> upright = SegmentEnds({.offsetX = 2, .angle = std::numbers::pi / 2});
  ASSERT_EQ(upright.size(), 14u);
  EXPECT_THAT(std::span(upright).last(2),
              testing::ElementsAre(IsNear({10, 0, 0}), IsNear({10, 5, 0})));
}

TEST(HatchFill, TheRangeHoldsEveryLineThatCrossesTheBox) {
  for (const Vec3d origin : {Vec3d{0, 0, 0}, Vec3d{3.3, 2.1, 0}, Vec3d{-40.2, 17.5, 0}}) {
    for (const double angle : {0.3, 0.8, 1.3, 2.0, -0.7}) {
      // The unit vector square to the lines. Taking the offset along it makes kPitch the true
      // distance between lines, and Dot below a signed distance.
      const Vec3d across = {-std::sin(angle), std::cos(angle), 0};
      constexpr double kPitch = 0.4;
      const HatchRange range =
          HatchLineRange({origin.x, origin.y, across.x * kPitch, across.y * kPitch, angle}, kBox)
              .value();
      for (const Vec3d corner : kBox.Corners()) {
        const double line = Dot(corner - origin, across) / kPitch;  // would pass through the corner
        // For a corner at 2.4, first may be 3 at most and last must be at least 3; the 1e-9
        // forgives rounding when a corner sits on a line.
        EXPECT_LT(static_cast<double>(range.first) - 1, line + 1e-9) << origin << angle;
        EXPECT_GT(static_cast<double>(range.last), line - 1e-9) << origin << angle;
      }
    }
  }
}

TEST(HatchFill, AFamilyBeyondCountingIsLeftOut) {
  // The first family would need five million lines for the box's height of 5.
  const HatchFamily cases[] = {{.offsetY = 1e-6},
                               {.offsetY = NAN},
                               {.offsetY = 1, .angle = INFINITY},
                               {.originY = 1e300, .offsetY = 1},
                               {.offsetY = 1e300}};
  for (const HatchFamily& family : cases) EXPECT_THAT(SegmentEnds(family), testing::IsEmpty());
}

TEST(HatchFill, TheLinesCoverThePlacedLoopsWhichClipThem) {
  StoredModel model;
  const Store::MaterialKey red = model.Get()->InsertColourMaterial({1, 0, 0, 1});
  // The matrix doubles the loop and moves it by (10, 0, 3), so (5, 0, 0) becomes (20, 0, 3). The
  // NAN family adds nothing and must not spoil the other one.
  const HatchFill fill = {.loops = {{{0, 0, 0}, {5, 0, 0}, {0, 1, 0}}},
                          .matrix = {2, 0, 0, 0, 2, 0, 0, 0, 2, 10, 0, 3},
                          .families = {{.offsetY = 1}, {.offsetY = NAN}},
                          .lineMaterial = red};
  const Store::InstanceEntry& hatch = model.Instance(BuildHatchFill(*model.Get(), fill, true));

  const Store::ModelTables& tables = model.Tables();
  EXPECT_EQ(hatch.matrix, Store::kIdentityMatrix);
  EXPECT_THAT(hatch.materials, testing::ElementsAre(Store::kNoMaterial, red, Store::kNoMaterial));
  // Lines at y -1, 0, 1 and 2 cover the placed loop: their spacing stays 1 although the matrix
  // scales by 2.
  EXPECT_EQ(tables.FindMesh(hatch.mesh)->box, (Box3f{{10, -1, 0}, {20, 2, 0}}));
  const Store::ClipItem& clip = tables.clipRegions.Find(hatch.clipRegion)->at(0);
  EXPECT_EQ(tables.polyPolygons.Find(clip.polyPolygons.at(0))->points,
            (std::vector<Vec3f>{{10, 0, 3}, {20, 0, 3}, {10, 2, 3}}));
}

}  // namespace
}  // namespace ZR::Testing
