/*
 * Feeds solid fills, hatches and pictures to a FillEmitter and reads back what it stored. The
 * emitter writes meshes, matrices, clip regions and instances into the model given to SetModel,
 * and collects a BatchInstance for each placed quad. TakeInstances hands these over, and their
 * keys lead back to the entries in the model. Solid fills are drawn as a quad over their bounding
 * box, cut to shape by a clip region.
 */
#include "convert/structure/instances/fill_emitter.h"

#include <gmock/gmock.h>

#include "support/near.h"
#include "support/stored_model.h"

namespace ZR {
namespace {

using Store::Matrix3x4;
using testing::ElementsAre;

constexpr Store::Rgba kRed{1, 0, 0, 1};
constexpr Store::Rgba kBlue{0, 0, 1, 1};

// A triangle of size 1 at (x, 0), which its matrix doubles and moves by (10, 20, 30).
SolidFill Triangle(float x, Store::Rgba colour, bool removed = false) {
  // The loop is in local coordinates; its matrix has the scale 2 on the diagonal and the
  // translation in the last three values.
  return {.loops = {{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}},
          .matrix = {2, 0, 0, 0, 2, 0, 0, 0, 2, 10, 20, 30},
          .depth = 5,
          .colour = colour,
          .removed = removed};
}

class FillEmitterTest : public testing::Test {
 protected:
  // The model is declared before the emitter and so outlives it.
  FillEmitterTest() { emitter_.SetModel(model_.Get()); }

  std::vector<BatchInstance> Emit(const std::vector<SolidFill>& fills, bool merge) {
    emitter_.EmitSolidFills(fills, merge, /*layer=*/7);
    return emitter_.TakeInstances();
  }

  Testing::StoredModel model_;
  FillEmitter emitter_;
};

TEST_F(FillEmitterTest, FillsOfOneColourBecomeOneClippedQuad) {
  const auto placed = Emit({Triangle(0, kRed), Triangle(2, kRed)}, /*merge=*/true);
  ASSERT_EQ(placed.size(), 1);
  // The unscaled triangles span x from 0 to 3 and y from 0 to 1, which gives the scales 3 and 1.
  // The last value is the depth of the fills.
  EXPECT_EQ(placed[0].matrix.CopyTo3x4(), (Matrix3x4{3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(placed[0].layer, 7);
  // The stored matrix also has the fills' own matrix applied: 3 and 1 double to 6 and 2, and the
  // translation is added. The depth of 5 is left to the batch matrix above.
  EXPECT_EQ(model_.MatrixOf(placed[0].key), (Matrix3x4{6, 0, 0, 0, 2, 0, 0, 0, 0, 10, 20, 30}));
  EXPECT_EQ(model_.FaceColourOf(placed[0].key), kRed);

  const Store::InstanceEntry& instance = model_.Instance(placed[0].key);
  EXPECT_EQ(instance.flags, 7);
  EXPECT_EQ(instance.modifiers, 0x400);
  const Store::ModelTables& tables = model_.Tables();
  const Store::ClipRegion& region = *tables.clipRegions.Find(instance.clipRegion);
  ASSERT_EQ(region.size(), 1);
  // The clip matrix just translates, because the loop points already carry the scale of 2. Scaling
  // here as well would double the shape twice.
  EXPECT_EQ(tables.GetMatrix(region[0].matrix), (Matrix3x4{1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}));
  const Store::PolyPolygon& loops = *tables.polyPolygons.Find(region[0].polyPolygons.at(0));
  // Both triangles share one polygon entry, with the loop sizes telling where each ends in the
  // common point list.
  EXPECT_THAT(loops.loopSizes, ElementsAre(3, 3));
  EXPECT_EQ(loops.points,
            (std::vector<Vec3f>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {4, 0, 0}, {6, 0, 0}, {4, 2, 0}}));
}

TEST_F(FillEmitterTest, ABatchEndsWhereColourOrVisibilityChangesOrMergingIsOff) {
  // The first fill has no loops, so it places nothing, and its blue does not become a batch. The
  // two red triangles around the blue one stay apart because merging joins neighbours only, and
  // the last one differs from its neighbour just in being removed.
  const auto placed = Emit({{.colour = kBlue},
                            Triangle(0, kRed),
                            Triangle(1, kBlue),
                            Triangle(2, kRed),
                            Triangle(3, kRed, /*removed=*/true)},
                           /*merge=*/true);
  ASSERT_EQ(placed.size(), 4);
  for (size_t i = 0; i < placed.size(); ++i) {
    const Store::InstanceEntry& instance = model_.Instance(placed[i].key);
    EXPECT_EQ(model_.FaceColourOf(placed[i].key), i == 1 ? kBlue : kRed);
    EXPECT_EQ(placed[i].visible, i != 3);
    EXPECT_EQ(instance.flags, i != 3 ? 7 : 0);
    EXPECT_EQ(instance.mesh, model_.Instance(placed[0].key).mesh);
    // The triangles start at x = 0, 1, 2 and 3, so the box widens to 1, 2, 3 and 4 and is doubled
    // by the matrix: 2, 4, 6, 8.
    EXPECT_EQ(model_.MatrixOf(placed[i].key)[0], 2 * (i + 1));  // over all the fills so far
  }
  // The count of 2 also shows that TakeInstances had emptied the list, or the four batches from
  // before would be included.
  EXPECT_EQ(Emit({Triangle(0, kRed), Triangle(1, kRed)}, /*merge=*/false).size(), 2);
}

TEST_F(FillEmitterTest, PicturesAndHatchesKeepTheirOwnVisibility) {
  const uint8_t pixel[] = {1, 2, 3};
  const PictureRecord picture{.image = model_.Get()->InsertRgbImage(1, 1, pixel),
                              .x = 1,
                              .y = 3,
                              .width = 4,
                              .height = 2,
                              .shown = false,
                              .rawPixels = true};
  const HatchFill hatch{.loops = Triangle(0, kRed).loops,
                        .matrix = Triangle(0, kRed).matrix,
                        .families = {{.offsetY = 1}}};
  Matrix4 placement;
  placement.SetTranslation({7, 8, 9});
  // The hidden picture goes first, so that its state would show on the hatch if the emitter
  // carried it over.
  emitter_.EmitPictures({&picture, 1}, placement);
  emitter_.EmitHatches({&hatch, 1});

  const auto placed = emitter_.TakeInstances();
  ASSERT_EQ(placed.size(), 2);
  const Store::InstanceEntry& quad = model_.Instance(placed[0].key);
  // Position and size become corners of the mesh itself: x runs from 1 to 1 + 4 and y from 3 to 3
  // + 2. The instance matrix has just the placement.
  EXPECT_EQ(model_.Tables().FindMesh(quad.mesh)->box, (Box3f{{1, 3, 0}, {5, 5, 0}}));
  EXPECT_EQ(model_.PositionOf(placed[0].key), (Vec3d{7, 8, 9}));
  EXPECT_FALSE(placed[0].visible);
  EXPECT_EQ(quad.flags, 0);
  EXPECT_TRUE(placed[1].visible);
  EXPECT_EQ(model_.Instance(placed[1].key).flags, 7);
}

}  // namespace
}  // namespace ZR
