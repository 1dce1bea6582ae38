// A process that is killed while it saves a model leaves the model as it was or as it was to be.

#include <csignal>
#include <filesystem>

#include "fault_test.h"
#include "process.h"
#include "support/faulty_file_system.h"
#include "support/test_mesh.h"
#include "zr/store/cache.h"

namespace ZR::Testing {
namespace {

using namespace Store;

// Adds to every file of the model.
void AddContent(Model& model, uint8_t seed) {
  const MeshKey mesh = model.InsertMesh(TestMesh::Grid(4, seed));
  TexturedMaterial textured;
  textured.environmentImages = {model.InsertGreyImage(2, 1, Bytes{seed, 0})};
  const MaterialKey material = model.InsertTexturedMaterial(textured);
  for (int n = 0; n < 3; ++n) {
    const MatrixKey matrix =
        model.InsertMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1, 5.0 * n, 5.0 * seed, 0});
    model.InsertInstance({.mesh = mesh, .matrix = matrix, .materials = {material}});
  }
  model.InsertKeyedData(1, &seed, 0);
}

class Interruption : public testing::Test {
 protected:
  void SaveOldModel() {
    std::filesystem::remove_all(directory);
    Cache cache = Cache::Create();
    Model model = cache.CreateModel(directory);
    model.IncludeModel(model);
    AddContent(model, 1);
    model.PrepareStream(1);
  }

  StreamContent ContentOnReopening() {
    Cache cache = Cache::Create();
    Model model = cache.CreateModel(directory);
    model.PrepareStream(1);
    return StreamContent(model.GenerateZrs(folder / "model.zrs"));
  }

  // Changes the old model in another process, which dies in place of the nth file operation of
  // `save`. False if there are fewer.
  bool IsKilledAt(size_t nth, void (*save)(Cache&, Model&)) {
    SaveOldModel();
    const int status = WaitFor(StartChild([&] {
      FaultyFileSystem disk;
      Cache cache = Cache::Create(nullptr, &disk);
      Model model = cache.CreateModel(directory);
      AddContent(model, 2);
      disk.Inject({.nth = nth, .killsProcess = true});
      save(cache, model);
      return true;
    }));
    EXPECT_TRUE(status == 0 || testing::KilledBySignal(SIGKILL)(status)) << status;
    return status != 0;
  }

  void SweepKills(void (*save)(Cache&, Model&)) {
    SaveOldModel();
    const StreamContent before = ContentOnReopening();
    ASSERT_FALSE(IsKilledAt(SIZE_MAX, save));
    const StreamContent after = ContentOnReopening();
    ASSERT_NE(before, after);

    Sweep(1, [&](size_t nth) {
      if (!IsKilledAt(nth, save)) return Outcome::NotReached;
      const StreamContent found = ContentOnReopening();
      EXPECT_THAT(found, testing::AnyOf(before, after));
      EXPECT_EQ(ContentOnReopening(), found) << "the first reopening has changed it";
      return found == after ? Outcome::Survived : Outcome::Failed;
    });
  }

  const TempFolder folder;
  const std::string directory = folder / "model";
};

TEST_F(Interruption, Closing) {
  SweepKills([](Cache& cache, Model& model) { cache.CloseModel(model); });
}

TEST_F(Interruption, Preparing) {
  SweepKills([](Cache&, Model& model) { model.PrepareStream(1); });
}

}  // namespace
}  // namespace ZR::Testing
