#include "stream/preview/model_previews.h"

#include <deque>
#include <random>

#include "stream/preview/box_slots.h"
#include "support/near.h"

namespace ZR::Store {
namespace {

Box3f Cube(Vec3f min, float side) { return {min, min + Vec3f{side, side, side}}; }

// How many members each cell has, the fewest first.
std::vector<size_t> CellSizes(const std::vector<Box3f>& boxes) {
  std::deque<InstanceStreamEntry> entries;
  std::vector<InstanceStreamEntry*> pointers;
  Box3f scene;
  for (const Box3f& box : boxes) {
    pointers.push_back(&entries.emplace_back(
        InstanceStreamEntry{nullptr, nullptr, nullptr, nullptr, box, {box, 1}, 0}));
    scene.Merge(box);
  }
  std::vector<size_t> sizes;
  for (const PreviewCell& cell : ClusterIntoCells(pointers, scene))
    sizes.push_back(cell.members.size());
  std::ranges::sort(sizes);
  return sizes;
}

TEST(ModelPreviews, SpheresThatOverlapByAQuarterShareACellAndTinyCellsGo) {
  // A unit cube's sphere has the diameter 1.732, so the limit is a distance of 1.299.
  EXPECT_THAT(CellSizes({Cube({}, 1), Cube({1.29f, 0, 0}, 1)}), testing::ElementsAre(2));
  EXPECT_THAT(CellSizes({Cube({}, 1), Cube({1.31f, 0, 0}, 1)}), testing::ElementsAre(1, 1));
  // A hundredth of the mean volume is that of a cube of side 0.171.
  EXPECT_EQ(CellSizes({Cube({}, 1), Cube({5, 0, 0}, 0.18f)}).size(), 2u);
  EXPECT_EQ(CellSizes({Cube({}, 1), Cube({5, 0, 0}, 0.16f)}).size(), 1u);
}

TEST(ModelPreviews, InALargeSceneACellGoesIntoOneThatHoldsMostOfIt) {
  // The middle cube stays in the root of the octree, so only merging can give it the small one.
  for (const auto& [share, largest] : {std::pair{0.86f, 2u}, {0.84f, 1u}}) {
    std::vector<Box3f> boxes = {Cube({-2, -2, -2}, 4), Cube({2 - share, 0.5f, 0.5f}, 1),
                                Cube({-9000, -9000, -9000}, 1), Cube({8999, 8999, 8999}, 1)};
    for (float x = 10; x < 8100; x += 2) boxes.push_back(Cube({x, 10, 10}, 1));
    EXPECT_EQ(CellSizes(boxes).back(), largest) << share;
  }
}

TEST(BoxSlots, FindsWhatAScanFinds) {
  std::mt19937 random(3);
  const auto randomPoint = [&] {
    const auto next = [&] { return static_cast<float>(random() % 20); };
    return Vec3f{next(), next(), next()};
  };
  std::vector<Vec3f> places(300);
  std::ranges::generate(places, randomPoint);
  BoxSlots slots(places);
  std::vector<Box3f> boxes(places.size());

  for (int i = 0; i < 600; ++i) {
    const size_t grown = random() % places.size();
    const Box3f growth = Cube(i % 50 == 0 ? randomPoint() : places[grown], 1);
    slots.Grow(grown, growth);
    boxes[grown].Merge(growth);

    const Box3f asked = Cube(randomPoint(), 3);
    std::optional<size_t> expected;
    for (size_t slot = 1; slot < boxes.size() && !expected; slot += 2) {
      if (Intersection(boxes[slot], asked).IsValid()) expected = slot;
    }
    ASSERT_EQ(slots.FindFirst(asked, [](size_t slot) { return slot % 2 == 1; }), expected) << i;
  }
}

}  // namespace
}  // namespace ZR::Store
