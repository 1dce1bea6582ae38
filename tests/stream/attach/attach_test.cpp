/*
 * Checks the streaming of models placed within another one, either by includes stored in the model
 * or by attaches queued while the stream runs. A test makes small parts with MakePart(), starts
 * the stream, sends requests and compares what the fixture's viewer has decoded. Most results are
 * read off Tips(), where one corner per triangle shows the position and scale of its placement. A
 * part has to be prepared for streaming before it is included or attached.
 */
#include <bit>

#include "store/files/open_files.h"
#include "support/image_files.h"
#include "support/near.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace StreamControlFlags;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::SizeIs;
using testing::UnorderedElementsAre;

constexpr uint32_t kRoot = Streamed::kRootModel;
// Ids are handed out downwards. The streamed model itself is the first, so the first part to join
// it has the id one below.
constexpr uint32_t kSecondModel = Streamed::kFirstAttachedModel - 1;

class AttachTest : public StreamFixture {
 protected:
  // Each test starts with this triangle, which accounts for the tip (1, 0, 0) in the expected
  // lists.
  AttachTest() { Place(model.InsertMesh(TestMesh::Triangle())); }

  // A prepared model of one triangle and one item of keyed data.
  Model MakePart(const std::string& name, double scale = 1) {
    Model part = cache.CreateModel(folder / name);
    part.InsertInstance({.mesh = part.InsertMesh(TestMesh::Triangle()),
                         .matrix = part.InsertMatrix(At({}, scale))});
    // Gets key 2, under which the tests look it up in the streamed content.
    part.InsertKeyedData(4, "part", 5);
    // Comes after the inserts, so that the prepared stream includes them.
    part.PrepareStream(1);
    return part;
  }

  // Where the corner (1, 0, 0) of each triangle has ended up.
  std::vector<Vec3d> Tips() const {
    std::vector<Vec3d> tips;
    for (const auto& placed : viewer.reader.PlacedInstances()) {
      tips.push_back(LoadVec3(placed.triangles.at(0)[1].data()));
    }
    return tips;
  }

  // The placements' matrices hold the scale, so a unit has to be known before streaming begins.
  static void SetUnit(const Model& of, double unit) { of.Impl().CachedUnitScale() = unit; }
};

using AttachThreads = AttachTest;

TEST_F(AttachTest, IncludedModelsArePlacedLargestFirstAndSentOnce) {
  const Model small = MakePart("small");
  const Model large = MakePart("large", 10);
  model.IncludeModel(small, model.InsertMatrix(At({0, 100, 0})));
  model.IncludeModel(large, model.InsertMatrix(At({0, 200, 0})));
  const IncludeKey again = model.IncludeModel(small, model.InsertMatrix(At({0, 300, 0}, 2)));
  const MaterialKey red = model.InsertColourMaterial({1, 0, 0, 1});
  Tables().instanceOverrides.Insert({again, InstanceKey{1}}, {.materials = {red, red, red}});
  Start();
  StreamUntilIdle();
  // The model's own triangle is followed by the parts in order of their size as placed: scale 10
  // at y 200, scale 2 at y 300 and scale 1 at y 100.
  EXPECT_THAT(Tips(), ElementsAre(IsNear({1, 0, 0}), IsNear({10, 200, 0}), IsNear({2, 300, 0}),
                                  IsNear({1, 100, 0})));
  EXPECT_THAT(sink.Messages(), Contains(MatchesRegex("Processed 3 models in [0-9]+ ms\\.")));
  // One for each model and not for each placement: the model itself, large, and small, which is
  // placed twice.
  EXPECT_EQ(viewer.reader.Count('Q'), 3u);
  EXPECT_THAT(Content(kSecondModel).keyedData.at(2), ElementsAre('p', 'a', 'r', 't'));
  ASSERT_THAT(Picture().overrides, SizeIs(1));
  // Placements are numbered downwards in the order above, so the model's own is the first, large
  // is one below and the second use of small, which has the override, is two below.
  EXPECT_EQ(Picture().overrides.at({kFirstPlacement - 2, 1}).materials[0], red.id);
}

TEST_F(AttachTest, TheFirstSceneBoundsHoldATurnedModelWhole) {
  constexpr double kHalf = 0.7071067811865476;
  model.IncludeModel(MakePart("part", 10),
                     model.InsertMatrix({kHalf, kHalf, 0, -kHalf, kHalf, 0, 0, 0, 1, 0, 0, 0}));
  Start();
  Ask(RequestKind::Nothing);
  const RawRecord bounds = viewer.reader.RecordsOf('B').at(0);
  EXPECT_NEAR(std::bit_cast<float>(bounds.Word(1)), -10 * kHalf, 1e-4);
  EXPECT_NEAR(std::bit_cast<float>(bounds.Word(4)), 10 * kHalf, 1e-4);
}

TEST_F(AttachTest, AModelThatIsNotFoundIsNamedInTheStream) {
  model.IncludeModel(MakePart("gone"));
  // The part does exist, so its stored directory is replaced by one that leads nowhere and has
  // characters that need escaping.
  for (auto [id, included] : Tables().includedModels)
    included.relativeDirectory = "../a\"b\\\n\x01";
  Start();
  state->QueueModelAttach(1, "//nowhere", kIdentity3x4, 1, false, /*requestId=*/44);
  StreamUntilIdle();
  // The leading ../ and // are dropped from the names, and the quote, backslash, newline and
  // control character are escaped.
  EXPECT_THAT(Picture().texts,
              ElementsAre(R"(<MISSING_MODEL data="../a\"b\\\n\u0001">)",
                          R"(<MISSING_MODEL data="nowhere">)", "<PRIORITY_KEYED_DATA_SENT>",
                          "<PRIORITY_KEYED_DATA_SENT>"));
  // The failed attach is answered with its own requestId, 44.
  EXPECT_THAT(viewer.reader.RecordsOf('e').back().Words(),
              ElementsAre('e', kRoot, 0, 0x1000000B, 44));
  EXPECT_THAT(sink.Messages(), Contains("Failed to find attached model in search path: nowhere"));
}

TEST_F(AttachTest, AnAttachWhoseIncludesLeadNowhereStillEnds) {
  // No included model has the id 99. The attach must still come to an end, since StreamUntilIdle()
  // waits for it, and must leave no placement behind.
  Tables().includes.Find(IncludeKey{1})->includedModelId = 99;
  Start();
  StreamUntilIdle();
  EXPECT_THAT(Picture().placements, IsEmpty());
}

TEST_F(AttachTest, AModelThatCannotBePreparedDoesNotCostThoseAttachedWithIt) {
  Model damaged = MakePart("damaged");
  // Otherwise the cache would still hold the model while its bounding file is rewritten below.
  cache.CloseModel(damaged);
  MakePart("sound");
  Start();
  state->QueueModelAttach(1, folder / "damaged");
  state->QueueModelAttach(2, folder / "sound", At({0, 0, 2}));
  Bytes tree = ReadFile(folder / "damaged/_stream_bounding.zrd");
  // The file header takes 16 bytes and a node 44, which is five words and a box of six floats. The
  // part has one instance, so key 99 is unknown.
  tree.at(16 + 44) = 99;  // The key of the root's first instance.
  WriteFile(folder / "damaged/_stream_bounding.zrd", tree);

  // The request throws because of the first attach, but the second stays queued and is placed by
  // the requests that follow.
  EXPECT_THAT(ThrownText([&] { Ask(RequestKind::Stream); }), testing::StartsWith("File corrupt: "));
  StreamUntilIdle();
  EXPECT_THAT(Tips(), ElementsAre(IsNear({1, 0, 0}), IsNear({1, 0, 2})));
}

TEST_F(AttachTest, ImagesAndGroupsLeaveNoFileOfTheirModelsOpen) {
  for (const std::string name : {"a", "b"}) {
    Model part = cache.CreateModel(folder / name);
    TestMesh triangle = TestMesh::Triangle();
    triangle.record.faceMaterial = part.InsertTexturedMaterial(
        {.diffuseTextures = {{part.InsertEncodedImage(TestImage::Gradient(200, 200, 3).AsPng(),
                                                      ImageFormat::Png)}}});
    part.InsertInstance({.mesh = part.InsertMesh(triangle)});
    part.InsertKeyedData(4, "word", 1);
    // Only b gets a group, which accounts for the single 'G' record below.
    if (name == "b") part.Impl().Tables().groups.Add({.key = {1}, .byteSize = 4, .offset = 0});
    part.PrepareStream(1);
    model.IncludeModel(part);
  }
  Start(kSynchronous | kNoStreamLimit);
  Ask(RequestKind::Digest);
  EXPECT_EQ(viewer.reader.Count('E'), 4u);
  EXPECT_EQ(viewer.reader.Count('G'), 1u);
  EXPECT_EQ(OpenFileCount(), 0);
}

TEST_F(AttachTest, ADetachedModelIsForgottenAndComesBackWhole) {
  MakePart("part");
  Start();
  state->QueueModelAttach(1, folder / "part", At({50, 50, 50}));
  state->QueueModelAttach(1, folder / "part");  // The key is taken.
  state->QueueModelAttach(2, folder / "part", At({-50, -50, -50}));
  StreamUntilIdle();
  // The second attach with key 1 changes nothing, which leaves the model's own tip and those of
  // keys 1 and 2.
  EXPECT_THAT(Tips(), SizeIs(3));

  // The part is still in use by the other attach, so one placement goes and the part's content
  // stays.
  state->RequestDetach(kFirstPlacement - 1, 7);
  EXPECT_EQ(CodesOf(Ask(RequestKind::Nothing)), "0 t N B T");
  state->RequestDetach(kFirstPlacement - 2, 8);
  state->RequestDetach(kFirstPlacement - 2, 9);
  const auto answer = Ask(RequestKind::Nothing);
  // With its last placement gone the part is dropped as well, which adds a second '0' record and
  // an 'm'. The detach was requested twice, so it gets two 't' records, though there was one
  // placement to remove.
  ASSERT_EQ(CodesOf(answer), "0 0 m t t N B T");
  EXPECT_THAT(answer[0].Words(), ElementsAre('0', kRoot, kFirstPlacement - 2, 11));
  EXPECT_THAT(answer[1].Words(), ElementsAre('0', kSecondModel, kSecondModel, 9));
  EXPECT_THAT(answer[3].Words(), ElementsAre('t', 8, 11));
  EXPECT_EQ(Picture().sceneBounds->box, (Streamed::Bounds{{0, 0, 0}, {1, 1, 0}}));

  // Key 1 is free again after its detach. The part's content was dropped, so both items of its
  // keyed data have to be sent anew.
  state->QueueModelAttach(1, folder / "part", At({0, 0, 7}));
  StreamUntilIdle();
  EXPECT_THAT(Tips(), ElementsAre(IsNear({1, 0, 0}), IsNear({1, 0, 7})));
  EXPECT_THAT(Content(kSecondModel).keyedData, SizeIs(2));
}

TEST_F(AttachTest, ADetachDropsWhatWasStillToCome) {
  MakePart("part");
  Start();
  state->QueueModelAttach(1, folder / "part");
  // Lets the attach get under way, so that the detach meets a part whose data has not been sent
  // yet.
  Ask(RequestKind::Nothing);
  state->RequestDetach(kFirstPlacement - 1, 0);
  StreamUntilIdle();
  EXPECT_THAT(Tips(), SizeIs(1));
  EXPECT_THAT(Content(kSecondModel).keyedData, IsEmpty());
}

TEST_F(AttachTest, AResetStartsOverWithWhatIsAttachedAfterIt) {
  MakePart("part");
  Start();
  StreamUntilIdle();
  // Queued before the reset and therefore dropped with everything else. The answer below has no
  // placement in it.
  state->QueueModelAttach(1, folder / "part");
  state->RequestReset(5);
  const auto answer = Ask(RequestKind::Stream);
  ASSERT_EQ(CodesOf(answer), "4 V T");
  EXPECT_THAT(answer[0].Words(), ElementsAre('4', 4, 5));

  state->RequestReset(6);
  // The reset has removed the model's own placement too. Attaching its directory with key 0 brings
  // it back as the first placement, now at z 3.
  state->QueueModelAttach(0, directory, At({0, 0, 3}));
  StreamUntilIdle();
  EXPECT_THAT(Tips(), ElementsAre(IsNear({1, 0, 3})));
  EXPECT_EQ(Picture().placements.at(0).includeKey, kFirstPlacement);
}

TEST_F(AttachThreads, ModelsAndCamerasAreScaledToTheStreamsUnit) {
  const Model included = MakePart("included");
  const Model attached = MakePart("attached");
  SetUnit(model, 10);
  SetUnit(included, 30);
  SetUnit(attached, 8);
  model.IncludeModel(included, model.InsertMatrix(At({0, 1, 0})));
  model.SetView({.projection = Projection::Perspective,
                 .position = {0, 0, 4},
                 .up = {0, 2, 0},
                 .width = 3,
                 .height = -2});
  Start(kStreamCulled);
  state->QueueModelAttach(4, folder / "attached", At({0, 0, 5}), /*scale=*/2, /*hidden=*/true);
  StreamUntilIdle();

  // Lengths are multiplied by the unit of the model they are stored in. The model's tip is at 1 x
  // 10, the include's at 1 x 30 with an offset of 1 x 10. The attach divides by the scale it was
  // given, 8 / 2 = 4, and its offset of 5 is taken as it is.
  EXPECT_THAT(Tips(),
              UnorderedElementsAre(IsNear({10, 0, 0}), IsNear({30, 10, 0}), IsNear({4, 0, 5})));
  EXPECT_EQ(std::ranges::count(Picture().placements, true, &Streamed::Placement::hidden), 1);
  const Streamed::Camera camera = Content().views.at(0).camera.value();
  // The position and size follow the model's unit, 4 x 10 = 40 and 3 x 10 = 30, and the negative
  // height keeps its sign. The up vector is a direction, so it is brought to length 1 instead.
  EXPECT_THAT(camera.position, ElementsAre(0, 0, 40));
  EXPECT_THAT(camera.up, ElementsAre(0, 1, 0));
  EXPECT_EQ(std::pair(camera.width, camera.height), std::pair(30.0, -20.0));
  EXPECT_THAT(Picture().texts, UnorderedElementsAre(R"(<PRIORITY_KEYED_DATA_SENT count="2">)",
                                                    R"(<PRIORITY_KEYED_DATA_SENT count="1">)"));
}

TEST_F(AttachThreads, TheWorkerAttachesWhileRequestsAndSettersRun) {
  constexpr uint32_t kParts = 20;
  constexpr uint32_t kAttaches = 600;
  for (uint32_t i = 0; i < kParts; ++i) MakePart(std::to_string(i));
  // Without kSynchronous the attaches are done by a worker thread.
  Start(0);
  for (uint32_t key = 1; key <= kAttaches; ++key) {
    // Each attach has its key as its z, which identifies it among the tips. The 20 parts are used
    // 30 times each.
    state->QueueModelAttach(key, folder / std::to_string(key % kParts), At({0, 0, 1.0 * key}));
    // After every 50th attach, 12 times in all, a request and a setter run against the worker.
    if (key % 50 != 0) continue;
    Ask(RequestKind::Stream);
    state->SetLimitMiB(key);
  }
  StreamUntilIdle();
  const std::vector<Vec3d> tips = Tips();
  ASSERT_THAT(tips, SizeIs(1 + kAttaches));
  // Index 0 is the model's own triangle at z 0. The parts are equal in size, so they must come in
  // the order they were queued.
  for (uint32_t key = 0; key <= kAttaches; ++key) EXPECT_EQ(tips[key].z, key);

  // Destruction does not wait for what is still queued.
  for (uint32_t key = 1; key <= kAttaches; ++key) state->QueueModelAttach(key, folder / "0");
  state.reset();
}

TEST_F(AttachThreads, AnExceptionBecomesAFailedAttachOnTheWorkerAndReachesTheCallerWithout) {
  // The file system can't tell whether a path with so long a name exists.
  const std::string name = folder / std::string(300, 'x');
  Start(0);
  state->QueueModelAttach(1, name);
  StreamUntilIdle();
  EXPECT_THAT(Picture().texts, Contains("<MISSING_MODEL data=\"" + name + "\">"));

  Start(kSynchronous);
  state->QueueModelAttach(1, name);
  EXPECT_THROW(Ask(RequestKind::Stream), FileSystemError);
  // The attach that threw is used up, so streaming goes on with the model's own triangle.
  StreamUntilIdle();
  EXPECT_THAT(Tips(), SizeIs(1));
}

}  // namespace
}  // namespace ZR::Store
