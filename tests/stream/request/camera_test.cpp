// What a camera makes a stream send first, hold back and take back.

#include "support/noise.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace StreamControlFlags;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;

// At the origin, looking along the z axis, with a field of view of 90 degrees.
StreamCamera Looking(double z) {
  return {.target = {0, 0, 10 * z}, .up = {0, 1, 0}, .width = 2, .height = 2};
}
const StreamCamera kAhead = Looking(-1);
const StreamCamera kBehind = Looking(1);

// Places instances around the origin and compares what arrives. PlaceTriangle returns the key of
// the instance but PlaceHeavyMesh that of the mesh, because tests of order look at instances and
// tests of limits at meshes.
class CameraTest : public StreamFixture {
 protected:
  uint32_t PlaceTriangle(Vec3d position, double scale = 1) {
    return Place(triangle, position, scale).id;
  }

  // A mesh of its own with about 400 KiB of data, and 1.2 units wide.
  uint32_t PlaceHeavyMesh(Vec3d position, uint32_t modifiers = 0) {
    // The side grows with each call, so no two of these meshes are equal. A copy would share the
    // data of the first and hardly count towards a limit.
    const MeshKey mesh = model.InsertMesh(TestMesh::Grid(nextSide_++));
    model.InsertInstance(
        {.mesh = mesh, .matrix = model.InsertMatrix(At(position, 0.01)), .modifiers = modifiers});
    return mesh.id;
  }

  std::vector<uint32_t> MeshesWithData() const {
    std::vector<uint32_t> keys;
    for (const auto& [key, mesh] : Content().meshes) {
      // An entry alone does not show that the data is there, as a mesh can be sent without it. The
      // keys come in the order of the container, not of arrival.
      if (mesh.geometry) keys.push_back(key);
    }
    return keys;
  }

  const MeshKey triangle = model.InsertMesh(TestMesh::Triangle());

 private:
  uint32_t nextSide_ = 105;
};

TEST_F(CameraTest, NearAndLargeComeFirstAndTheUnseenWait) {
  // Scale over distance explains the order: 1/5 = 0.2 for near, 3/20 = 0.15 for farAndLarge and
  // 1/20 = 0.05 for far. With 0.005, tiny has too little until the cutoff is set to 0.
  const uint32_t far = PlaceTriangle({0, 0, -20});
  const uint32_t behind = PlaceTriangle({0, 0, 10}, 5);
  const uint32_t near = PlaceTriangle({0, 0, -5});
  // At a depth of 10 the view reaches 10 to each side, so an x of 40 is out of sight both ahead
  // and behind.
  const uint32_t beside = PlaceTriangle({40, 0, -10}, 4);
  const uint32_t farAndLarge = PlaceTriangle({0, 0, -20}, 3);
  const uint32_t tiny = PlaceTriangle({0, 0, -20}, 0.1);

  Start();
  // A digest first: what it leaves queued must not keep the mesh data back.
  Ask({.kind = RequestKind::Digest, .camera = kAhead, .viewportAspect = 1});
  EXPECT_THAT(Content().instanceOrder, ElementsAre(near, farAndLarge, far));
  EXPECT_THAT(MeshesWithData(), IsEmpty());
  StreamUntilIdle(kAhead);
  EXPECT_THAT(MeshesWithData(), ElementsAre(triangle.id));
  state->SetStreamCutoffScale(0);
  StreamUntilIdle(kAhead);
  StreamUntilIdle(kBehind);
  EXPECT_THAT(Content().instanceOrder, ElementsAre(near, farAndLarge, far, tiny, behind));

  // With kStreamCulled the unseen come too, but after all that is seen: first behind with 5/10,
  // then beside with about 4/41.
  Start(kSynchronous | kStreamCulled);
  StreamUntilIdle(kAhead);
  EXPECT_THAT(Content().instanceOrder, ElementsAre(near, farAndLarge, far, tiny, behind, beside));

  Start();
  StreamUntilIdle();
  // Without a camera the scale alone ranks them: 5, 4, 3. As near and far tie at 1, only the first
  // three are compared.
  EXPECT_THAT(std::span(Content().instanceOrder).first(3),
              ElementsAre(behind, beside, farAndLarge));
}

TEST_F(CameraTest, ForcedInstancesGoFirstAndLinesLast) {
  TestMesh wire = TestMesh::Triangle();
  wire.record.faceElements = {};
  wire.record.lineElements = {{0, 1, 2}};
  // Twice as large as the faces at the same place, so size alone would put the lines first.
  const uint32_t lines = Place(model.InsertMesh(wire), {0, 0, -5}, 2).id;
  const uint32_t faces = PlaceTriangle({0, 0, -5});
  // Lies behind the camera and far off, so only the modifier can bring it to the front.
  const InstanceKey forced = model.InsertInstance({.mesh = triangle,
                                                   .matrix = model.InsertMatrix(At({0, 0, 50})),
                                                   .modifiers = InstanceModifiers::kScreenSpace});
  // The nearest in view, but with no flags set it must not arrive.
  model.InsertInstance(
      {.mesh = triangle, .matrix = model.InsertMatrix(At({0, 0, -3})), .flags = 0});
  Start();
  StreamUntilIdle(kAhead);
  EXPECT_THAT(Content().instanceOrder, ElementsAre(forced.id, faces, lines));
}

TEST_F(CameraTest, APointGetsASizeAndAnOrthographicViewSeesIt) {
  TestMesh dot{.points = {{0, 0, 0}}};
  dot.record.pointElements = {{0}};
  const uint32_t point = Place(model.InsertMesh(dot)).id;
  // A view 1 wide does not reach x = 10, so only the point may arrive.
  PlaceTriangle({10, 10, 10}, 0.001);
  Start();
  StreamUntilIdle(StreamCamera{.projection = StreamProjection::Orthographic,
                               .position = {0, 0, 5},
                               .up = {0, 1, 0},
                               .width = 1,
                               .height = 1});
  EXPECT_THAT(Content().instanceOrder, ElementsAre(point));
  // A point has no extent, so its box is padded; otherwise the minimum would be 0.
  EXPECT_NEAR(Picture().sceneBounds->box.min[0], -0.015, 1e-5);
}

TEST_F(CameraTest, UnderALimitMeshesAreEjectedAndComeBackWhenTheViewTurns) {
  // At about 400 KiB each, two of these meshes fit into 1 MiB and a third does not, so distance
  // decides which two.
  const uint32_t near = PlaceHeavyMesh({0, 0, -4});
  const uint32_t middle = PlaceHeavyMesh({0, 0, -6});
  PlaceHeavyMesh({0, 0, -8});
  const uint32_t behind = PlaceHeavyMesh({0, 0, 5});
  const uint32_t farBehind = PlaceHeavyMesh({0, 0, 7});
  Start();
  state->SetLimitMiB(1);

  StreamUntilIdle(kAhead);
  EXPECT_THAT(MeshesWithData(), ElementsAre(near, middle));
  // The third mesh ahead found no room, but as it was never sent, it must not be reported as
  // removed.
  EXPECT_THAT(Picture().removed, IsEmpty());
  StreamUntilIdle(kBehind);
  EXPECT_THAT(MeshesWithData(), ElementsAre(behind, farBehind));
  const auto ejected = [](uint32_t mesh) {
    // This is the mesh kind 7 with the bit 0x20000000, which the kinds of requests with mesh data
    // carry as well.
    return Streamed::EntityNotice{Streamed::kFirstAttachedModel, mesh, 0x20000007};
  };
  EXPECT_THAT(Picture().removed, UnorderedElementsAre(ejected(near), ejected(middle)));
  StreamUntilIdle(kAhead);
  EXPECT_THAT(MeshesWithData(), ElementsAre(near, middle));

  state->SetLimitMiB(2);
  state->RequestRequeue();
  StreamUntilIdle(kAhead);
  // 2 MiB would hold a fourth mesh too, but the view sees only these three.
  EXPECT_THAT(MeshesWithData(), SizeIs(3));
}

TEST_F(CameraTest, WhatNoViewSeesDoesNotEjectWhatIsOnTheScreen) {
  const uint32_t near = PlaceHeavyMesh({0, 0, -15});
  const uint32_t far = PlaceHeavyMesh({0, 0, -20});
  // At a third of the distance of near, it would push out one of the others if distance alone
  // counted. kStreamCulled is what makes it a candidate at all.
  PlaceHeavyMesh({0, 0, 5});
  Start(kSynchronous | kStreamCulled);
  state->SetLimitMiB(1);
  StreamUntilIdle(kAhead);
  EXPECT_THAT(MeshesWithData(), ElementsAre(near, far));
}

TEST_F(CameraTest, AForcedMeshStaysAndOneBeyondTheLimitIsReported) {
  // Stays through both views, so its 400 KiB are taken for good and leave room for just one other
  // mesh.
  const uint32_t forced = PlaceHeavyMesh({0, 0, -9}, InstanceModifiers::kScreenSpace);
  PlaceHeavyMesh({0, 0, -4});
  const uint32_t behind = PlaceHeavyMesh({0, 0, 4});
  PlaceHeavyMesh({0, 0, 6});
  // Has about (190 / 105)^2 = 3.3 times the cells of a heavy mesh, thus some 1.3 MiB, which is too
  // much for the limit even on its own.
  const MeshKey huge = model.InsertMesh(TestMesh::Grid(190));
  Place(huge, {0, 0, 3}, 0.01);
  Start();
  state->SetLimitMiB(1);
  StreamUntilIdle(kAhead);
  StreamUntilIdle(kBehind);
  // The huge mesh is the nearest one behind, at z = 3. Its failure must not keep back the smaller
  // one at z = 4.
  EXPECT_THAT(MeshesWithData(), ElementsAre(forced, behind));
  EXPECT_THAT(Picture().missing, ElementsAre(Streamed::EntityNotice{Streamed::kFirstAttachedModel,
                                                                    huge.id, 0x28000007}));
}

TEST_F(CameraTest, AnImageReplacesItsPreviewOnlyWhereItIsLargeOnScreen) {
  const auto placeImage = [&](uint32_t seed, double z) {
    // The seeds differ because images with equal pixels would be sent as one.
    const ImageKey image = model.InsertGreyImage(200, 200, Noise(200 * 200, seed));
    const MaterialKey material = model.InsertTexturedMaterial({.diffuseTextures = {{image}}});
    model.InsertInstance(
        {.mesh = triangle,
         .matrix = model.InsertMatrix(At({0, 0, z})),
         .materialMaps = {model.InsertMaterialMap(std::array{MaterialRun{0, 1, material}})}});
    return image.id;
  };
  // A radius of 0.707 makes 64 of the viewport's 1000 pixels at a distance of 11.
  const uint32_t near = placeImage(1, -10);
  const uint32_t far = placeImage(2, -12);
  Start(0);
  StreamUntilIdle(kAhead);
  EXPECT_TRUE(Content().images.at(near).full);
  EXPECT_TRUE(Content().images.at(far).preview);
  EXPECT_FALSE(Content().images.at(far).full);
}

// The boxes of each 'p' record of one set so far, counted.
std::vector<uint32_t> PreviewCounts(const StreamReader& reader, uint32_t set) {
  std::vector<uint32_t> counts;
  for (const RawRecord& record : reader.RecordsOf('p')) {
    if (record.Word(2) == set) counts.push_back(record.Word(1));
  }
  return counts;
}

// Word 2 of a 'p' record holds one of these, and they are also the keys of the picture's previews.
constexpr uint32_t kInstancePreviews = 0, kModelPreviews = 1, kEjectedPreviews = 2;

TEST_F(CameraTest, PreviewsAppearAndShrinkAsInstancesArrive) {
  for (const double x : {-4, 0, 4}) PlaceHeavyMesh({x, 0, -6 - x / 4});
  PlaceHeavyMesh({0.1, 0, -6});  // nearly where another is, so the two share a model preview
  PlaceTriangle({0, 2, -5});     // flat, so it has no model preview
  Start(kSynchronous | kStreamModelBoundingPreviews | kStreamInstanceBoundingPreviews);
  StreamUntilIdle(kAhead);

  // All five instances have an instance preview. Of the model previews, the close pair shares one
  // and the triangle has none, which leaves 3.
  for (const auto& [set, first] : {std::pair{kModelPreviews, 3u}, {kInstancePreviews, 5u}}) {
    const std::vector<uint32_t> counts = PreviewCounts(viewer.reader, set);
    EXPECT_GE(counts.size(), 3u);
    EXPECT_EQ(counts.front(), first);
    EXPECT_EQ(counts.back(), 0u);
    // A count may repeat from one record to the next but must not grow.
    EXPECT_TRUE(std::ranges::is_sorted(counts, std::greater())) << testing::PrintToString(counts);
  }
  // A set whose flag is off still gets one record, with no boxes.
  EXPECT_THAT(PreviewCounts(viewer.reader, kEjectedPreviews), ElementsAre(0));
}

TEST_F(CameraTest, ACopyOfAMeshRanksAndIsPreviewedLikeTheMeshItself) {
  const TestMesh grid = TestMesh::Grid(6);
  const MeshKey original = model.InsertMesh(grid);
  const MeshKey copy = model.InsertMesh(grid.Translated({20, 0, 0}));
  // Makes sure of the premise: if the copy were stored as a mesh of its own, the test would show
  // nothing.
  ASSERT_TRUE(Tables().FindMesh(copy)->IsDerived());
  // At one depth and as far off the axis of the camera, the copy twice as large.
  const uint32_t small = Place(original, {6.5, -2.5, -20}).id;
  // The copy's own shift of 20, scaled by 2, moves it from -54 to -54 + 2 * 20 = -14. Ranked
  // without the shift, it would be out of view.
  const uint32_t large = Place(copy, {-54, -5, -21.5}, 2).id;
  Start(kSynchronous | kStreamModelBoundingPreviews);
  StreamUntilIdle(kAhead);
  EXPECT_THAT(Content().instanceOrder, ElementsAre(large, small));
  // Apart, so each has a cell of its own.
  EXPECT_EQ(PreviewCounts(viewer.reader, kModelPreviews).front(), 2u);
}

TEST_F(CameraTest, PreviewsReturnForEjectedMeshesAndGoWithTheirFlag) {
  PlaceHeavyMesh({0, 0, -4});
  PlaceHeavyMesh({0, 0, -6});
  PlaceHeavyMesh({0, 0, 5});
  PlaceHeavyMesh({0, 0, 7});
  Start(kSynchronous | kStreamEjectedBoundingPreviews);
  state->SetLimitMiB(1);
  const auto depths = [&] {
    std::vector<float> of;
    // The lowest z of a box is the z its mesh was placed at, so the depths tell which meshes are
    // previewed.
    for (const Streamed::Bounds& box : Picture().previews.at(kEjectedPreviews))
      of.push_back(box.min[2]);
    return of;
  };
  StreamUntilIdle(kAhead);
  EXPECT_THAT(depths(), IsEmpty());
  StreamUntilIdle(kBehind);
  EXPECT_THAT(depths(), UnorderedElementsAre(-4, -6));
  StreamUntilIdle(kAhead);
  EXPECT_THAT(depths(), UnorderedElementsAre(5, 7));

  state->SetControlFlags(kSynchronous);
  // Even a request for nothing has to bring the emptied set after a change of flags.
  Ask(RequestKind::Nothing);
  EXPECT_THAT(depths(), IsEmpty());
}

TEST_F(CameraTest, TheNearestInstancesArePreviewedAndNoBoxOutlivesItsFlag) {
  const MeshKey grid = model.InsertMesh(TestMesh::Grid(3));
  for (int i = 0; i < 200; ++i) Place(grid, {0, 0, -10.0 - i});
  Start(kSynchronous | kStreamModelBoundingPreviews | kStreamInstanceBoundingPreviews);
  Ask({.kind = RequestKind::Digest, .camera = kAhead});
  const std::vector<Streamed::Bounds> next = Picture().previews.at(kInstancePreviews);
  ASSERT_EQ(next.size(), 128u);
  // The boxes come nearest first. The first is at z = -10 and the 128th at -137, which makes 127,
  // and the 72 farthest instances have none.
  EXPECT_NEAR(next.front().min[2] - next.back().min[2], 127, 0.01);
  EXPECT_FALSE(Picture().previews.at(kModelPreviews).empty());

  state->SetControlFlags(kSynchronous);
  // The instances go away in the same step as the flags, and the boxes that stand for them must
  // still be taken back.
  state->RequestDetach(kFirstPlacement, 1);
  Ask(RequestKind::Nothing);
  EXPECT_THAT(Picture().previews.at(kInstancePreviews), IsEmpty());
  EXPECT_THAT(Picture().previews.at(kModelPreviews), IsEmpty());
}

TEST_F(CameraTest, ModelPreviewsOfALargeSceneHoldEveryWantedInstance) {
  const MeshKey grid = model.InsertMesh(TestMesh::Grid(3));
  constexpr int kSide = 17;
  // Fills a cube with x running fastest: i = 300 gives (11, 0, 1) and so the position (22, 0, 2).
  for (int i = 0; i < kSide * kSide * kSide; ++i)
    Place(grid, Vec3<int>{i % kSide, i / kSide % kSide, i / kSide / kSide}.As<double>() * 2.0);
  Start(kSynchronous | kStreamModelBoundingPreviews | kStreamOnlyInterestingBoundingPreviews);
  Ask(RequestKind::Digest);
  // No instances are wanted yet, so with this flag there is nothing to preview.
  EXPECT_THAT(Picture().previews.at(kModelPreviews), IsEmpty());

  state->SetInstancesWanted(true);
  state->RequestRequeue();
  Ask(RequestKind::Digest);
  // A reference into the picture, so no further request may come before the loop is done.
  const std::vector<Streamed::Bounds>& boxes = Picture().previews.at(kModelPreviews);
  // Fewer boxes than half of the 4913 instances shows that neighbours were merged.
  EXPECT_LT(boxes.size(), Tables().instances.size() / 2);
  for (const auto [key, instance] : Tables().instances) {
    ASSERT_TRUE(std::ranges::any_of(boxes, [&](const Streamed::Bounds& bounds) {
      const Vec3f min = LoadVec3(bounds.min.data()), max = LoadVec3(bounds.max.data());
      // The minimum and maximum change nothing exactly when the box contains that of the instance.
      // There is no tolerance, so a merged box must not be rounded inwards, and a single box has
      // to hold the instance whole.
      return Min(min, instance.box.min) == min && Max(max, instance.box.max) == max;
    })) << key.id;
  }
}

}  // namespace
}  // namespace ZR::Store
