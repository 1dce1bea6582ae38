// A viewer that does everything in random order. The strict reader watches each record, and in the
// end whatever is attached must be there in full.

#include <random>

#include "support/noise.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace StreamControlFlags;

// Drives a stream through 100 random steps and then checks that two calm views deliver every
// attached instance with its mesh. The constructor fills the main model and two parts alike;
// DoAnything makes one change of state or one request at a time, while the viewer now and then
// refuses what it is offered. Steps, positions and refusals all draw from one generator seeded
// with the test parameter, whose parity also picks the mode, so one more draw anywhere shifts all
// the later ones.
class RandomViewerThreads : public StreamFixture, public testing::WithParamInterface<uint32_t> {
 protected:
  static constexpr uint32_t kInstancesPerModel = 6;
  static constexpr uint32_t kParts = 2;
  static constexpr uint32_t kOptionalFlags =
      kStreamCulled | kStreamKeyedDataOnIdle | kNoStreamLimit | kStreamInstancesOnDemand |
      kStreamModelBoundingPreviews | kStreamInstanceBoundingPreviews |
      kStreamEjectedBoundingPreviews;

  RandomViewerThreads() {
    Furnish(model);
    for (uint32_t i = 0; i < kParts; ++i) {
      Model part = cache.CreateModel(PartPath(i));
      Furnish(part);
    }
  }

  // The limit is a divisor and must not be 0. Below(3) gives 0, 1 or 2.
  uint32_t Below(size_t limit) { return static_cast<uint32_t>(random_() % limit); }
  Vec3d AnyPoint() { return {Below(21) - 10.0, Below(21) - 10.0, Below(21) - 10.0}; }
  std::string PartPath(uint32_t index) const { return folder / std::to_string(index); }

  // The meshes are large enough for those of two models to exceed a limit of 1 MiB.
  void Furnish(Model& target) {
    const ImageKey image = target.InsertGreyImage(130, 130, Noise(130 * 130));
    const MaterialKey material = target.InsertTexturedMaterial({.diffuseTextures = {{image}}});
    const MeshKey fine = target.InsertMesh(TestMesh::Grid(90));
    const MeshKey coarse = target.InsertMesh(TestMesh::Grid(8));
    // The coarse grid again but shifted, so that a derived mesh takes part; the selector below
    // offers it as level 1.
    const MeshKey derived = target.InsertMesh(TestMesh::Grid(8).Translated({9, 0, 0}));
    const std::array meshes = {target.InsertMeshSelector(std::array{fine, derived}), coarse,
                               target.InsertMesh(TestMesh::Grid(91))};
    for (uint32_t i = 0; i < kInstancesPerModel; ++i) {
      target.InsertInstance({.mesh = meshes[i % meshes.size()],
                             .matrix = target.InsertMatrix(At(AnyPoint(), 0.05)),
                             .materials = {material, kNoMaterial, kNoMaterial}});
    }
    for (const uint32_t priority : {0u, 1u}) target.InsertKeyedData(4, "data", priority);
    target.PrepareStream(0);
  }

  static StreamCamera LookingAt(Vec3d target) {
    return {.target = {target.x, target.y, target.z}, .up = {0, 1, 0}, .width = 2, .height = 2};
  }

  void Reset() {
    state->RequestReset(1);
    state->QueueModelAttach(0, directory);
    Ask(RequestKind::Nothing);
  }

  void DoAnything() {
    switch (Below(12)) {
      case 0:
      case 1: return state->QueueModelAttach(Below(4), PartPath(Below(kParts)), At(AnyPoint()));
      // Placements count downwards from kFirstPlacement, so the main model, which has the first,
      // is not detached here.
      case 2: return state->RequestDetach(kFirstPlacement - 1 - Below(6), 1);
      case 3: return state->SetMeshLevel(Below(2));
      case 4: return state->SetLimitMiB(1 + Below(2));
      case 5: return state->SetControlFlags(mode | (Below(UINT32_MAX) & kOptionalFlags));
      case 6: return state->SetInstancesWanted(Below(2) == 0);
      case 7:
        // A reset comes in one of 60 steps on average (1/12 times 1/5), which leaves the other
        // steps time to build up state.
        if (Below(5) == 0) Reset();
        return;
      default:
        Ask({.kind = Below(4) == 0 ? RequestKind::Digest : RequestKind::Stream,
             .camera = LookingAt(AnyPoint())});
    }
  }

  const uint32_t mode = GetParam() % 2 == 0 ? kSynchronous : 0;

 private:
  // Members are ready before the constructor's body runs, and Furnish needs this generator there
  // for its positions.
  std::mt19937 random_{GetParam()};
};

TEST_P(RandomViewerThreads, EndsUpWithEverythingThatIsAttached) {
  // The refusals go on during the final streaming, so the end state has to come about in spite of
  // them.
  viewer.accepts = [&] { return Below(4) != 0; };
  Start(mode);
  for (int step = 0; step < 100; ++step) DoAnything();

  // This also clears kNoStreamLimit and kStreamInstancesOnDemand, whatever the random steps left
  // set.
  state->SetControlFlags(mode | kStreamCulled | kStreamKeyedDataOnIdle);
  state->SetLimitMiB(100);
  // One of two opposite views is a large turn, which lets the ejected meshes come back.
  for (const double z : {1, -1}) StreamUntilIdle(LookingAt({0, 0, z}));

  const auto instances = viewer.reader.PlacedInstances();
  // Each model has the same number of instances, so any mix of placements must show six apiece.
  EXPECT_EQ(instances.size(), kInstancesPerModel * Picture().placements.size());
  for (const Streamed::PlacedInstance& placed : instances) {
    EXPECT_NE(placed.geometry, nullptr) << "instance " << placed.key << " of " << placed.model;
    EXPECT_EQ(Content(placed.model).keyedData.size(), 3u);
    EXPECT_TRUE(Content(placed.model).images.begin()->second.preview);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomViewerThreads, testing::Values(0u, 1u));

}  // namespace
}  // namespace ZR::Store
