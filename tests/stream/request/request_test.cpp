/*
 * Drives one stream state through a test viewer, request by request, and checks the returned
 * records, the log and what the state remembers in between. The fixture places one triangle before
 * a test's body runs; the test may add to the model, then calls Start, then sends single requests
 * with Ask or lets StreamUntilIdle repeat them. Answers are compared as the string of record codes
 * from CodesOf, or as the words of one record. What one request leaves pending shows up in the
 * next, so the order of the calls in a test is part of what it checks.
 */
#include <cmath>

#include "support/noise.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace StreamControlFlags;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class RequestTest : public StreamFixture {
 protected:
  // Members are initialised in the order of their declaration, so the mesh has to stay above the
  // instance that places it.
  const MeshKey triangle = model.InsertMesh(TestMesh::Triangle());
  const InstanceKey instance = Place(triangle);
};

TEST_F(RequestTest, SettersLogWhatTheyStore) {
  Start(kSynchronous);
  const auto last = [&] { return sink.Messages().back(); };
  EXPECT_EQ(last(), "StreamState::SetControlFlags:");
  state->SetControlFlags(0);
  EXPECT_EQ(last(), "StreamState::SetControlFlags: Default");
  // The stored scale stays within 0 to 2: -1 is raised to 0, 5 is lowered to 2, and NaN, for which
  // every ordered comparison is false, must end as 0 too. The message shows the stored value, not
  // the given one.
  for (const auto& [scale, stored] : {std::pair{-1.0f, "0"}, {5.0f, "2"}, {std::nanf(""), "0"}}) {
    state->SetStreamCutoffScale(scale);
    state->SetControlFlags(0);  // No change, no message.
    EXPECT_EQ(last(), "StreamState::SetStreamCutoffScale: " + std::string(stored) + ".000000");
  }
}

TEST_F(RequestTest, RefusesOddReservesAndNestedRequests) {
  Start();
  const auto ask = [&] { Ask(RequestKind::Digest); };
  // Both reserves are wrong here, 6 and 2, and the complaint names the header, so that one is
  // checked first. With 8 in its place, the footer's 2 is reported.
  viewer.headerReserve = 6;
  viewer.footerReserve = 2;
  EXPECT_EQ(ThrownText(ask), "Used an invalid Streamer header_reserve --- must divide evenly by 4");
  viewer.headerReserve = 8;
  EXPECT_EQ(ThrownText(ask), "Used an invalid Streamer footer_reserve --- must divide evenly by 4");
  EXPECT_EQ(viewer.chunkCount, 0u);

  viewer.footerReserve = 0;
  // The callback runs inside the outer request, so asking from here nests. ThrownText catches the
  // refusal within the callback, and the outer request must still deliver its instance.
  viewer.accepts = [&] {
    EXPECT_EQ(ThrownText(ask), "Stream() can not be called recursively.");
    state->SetLimitMiB(9);
    return true;
  };
  ask();
  EXPECT_THAT(Content().instances, SizeIs(1));
}

TEST_F(RequestTest, OnlyRequestsWithSetupBeginTheStream) {
  Start(kSynchronous | kStreamSetupOnly);
  const auto answer = Ask({.kind = RequestKind::Version, .requestId = 7});
  ASSERT_THAT(answer, SizeIs(1));
  // The end record T repeats the request's id, here 7, and nothing precedes it: the setup is left
  // to the Stream request below.
  EXPECT_THAT(answer[0].Words(), ElementsAre('T', 0, 7, 0));

  // Asked for before the setup has gone out, the answer waits: it comes as the last record before
  // the end, with its id 8.
  state->RequestBoundings(8);
  const auto setup = Ask(RequestKind::Stream);
  EXPECT_THAT(CodesOf(setup), testing::AllOf(StartsWith("V "), EndsWith(" o B B 4 T")));
  EXPECT_THAT(setup.rbegin()[1].Words(), ElementsAre('4', 3, 8));
  // A kind that the state doesn't know still gets its end record; the log alone tells that it was
  // unknown.
  EXPECT_EQ(CodesOf(Ask({.kind = RequestKind{19}, .requestId = 1})), "T");
  EXPECT_THAT(sink.Messages().back(), EndsWith("UNKNOWN -> E"));
}

TEST_F(RequestTest, IdleIsReportedOnceUnlessTheMarkerIsArmed) {
  Start();
  EXPECT_EQ(StreamUntilIdle(), 2u);
  EXPECT_THAT(viewer.reader.Records().back().Words(), ElementsAre('T', 2, 0, 0));
  // Idleness was told by the 2 in the last end record. A further request without an id gets no
  // bytes at all, though the viewer's status still reads Idle.
  EXPECT_THAT(Ask(RequestKind::Stream), IsEmpty());
  EXPECT_EQ(viewer.status, StreamStatus::Idle);

  state->ArmIdleMarker();
  EXPECT_EQ(CodesOf(Ask(RequestKind::Stream)), "U T");
  EXPECT_EQ(Picture().texts.back(), "<IDLE_MARKER>");
  EXPECT_THAT(Ask(RequestKind::Stream), IsEmpty());

  // A request with an id always gets its answer.
  EXPECT_THAT(Ask({.kind = RequestKind::Stream, .requestId = 3}).at(0).Words(),
              ElementsAre('T', 0, 3, 0));
}

TEST_F(RequestTest, AThrowingStreamerStillGetsTheEndAndTheStateGoesOn) {
  Start();
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void. The text carries the chunk count, so "chunk 1" proves that the first chunk's exception
  // is the one that gets out.
  viewer.accepts = [&]() -> bool { throw Exception("chunk " + std::to_string(viewer.chunkCount)); };
  EXPECT_EQ(ThrownText([&] { Ask(RequestKind::Digest); }), "chunk 1");
  EXPECT_EQ(viewer.reader.Records().back().code, 'T');
  viewer.accepts = {};
  StreamUntilIdle();
  EXPECT_THAT(viewer.reader.PlacedInstances().at(0).triangles, SizeIs(1));
}

TEST_F(RequestTest, ARequestStopsAtItsBudget) {
  // Noise hardly compresses, so the sizes add up almost as stored: 13 items make 130,000 bytes,
  // still under the half budget of 131,072, and the 14th passes it. The 1 added in the expected
  // counts is an item besides these hundred.
  for (uint32_t seed = 0; seed < 100; ++seed) {
    const Bytes bytes = Noise(10'000, seed);
    model.InsertKeyedData(10'000, bytes.data(), /*priority=*/1);
  }
  Start();
  Ask(RequestKind::Digest);
  // Priority data get half of the 256 KiB, and the instances don't wait for the rest of them.
  EXPECT_THAT(Content().keyedData, SizeIs(1 + 14));
  EXPECT_THAT(Content().instances, SizeIs(1));
  EXPECT_THAT(Picture().texts, IsEmpty());
  StreamUntilIdle();
  EXPECT_THAT(Content().keyedData, SizeIs(1 + 100));
  EXPECT_THAT(Picture().texts, SizeIs(1));
}

TEST_F(RequestTest, OnDemandSendsOnlyWhatIsWanted) {
  Start(kSynchronous | kStreamInstancesOnDemand);
  StreamUntilIdle();
  EXPECT_THAT(Content().instances, IsEmpty());
  // The state is idle by now, so this also checks that the wish wakes it.
  state->SetInstancesWanted(true);
  StreamUntilIdle();
  EXPECT_THAT(Content().instances, SizeIs(1));
}

TEST_F(RequestTest, SelectorsFollowTheMeshLevel) {
  // Grid(2) has 2 triangles and Grid(3) has 8, so the count tells which entry of the selector was
  // used: 8 for level 0, 2 for level 1 and 1 for level 2.
  const MeshKey coarse = model.InsertMesh(TestMesh::Grid(2));
  const MeshKey fine = model.InsertMesh(TestMesh::Grid(3));
  const MeshKey selector = model.InsertMeshSelector(std::array{fine, coarse, triangle});
  const InstanceKey first = Place(selector);
  Place(selector, {9, 0, 0});
  const auto triangleCounts = [&] {
    StreamUntilIdle();
    std::vector<size_t> counts;
    for (const auto& placed : viewer.reader.PlacedInstances()) {
      if (placed.key != instance.id) counts.push_back(placed.triangles.size());
    }
    return counts;
  };

  Start();
  // Level 9 lies past the three entries, and the last one is taken.
  state->SetMeshLevel(9);
  EXPECT_THAT(triangleCounts(), ElementsAre(1, 1));
  state->SetMeshLevel(0);
  EXPECT_EQ(CodesOf(Ask(RequestKind::Nothing)), "M N Q 3 T");
  EXPECT_THAT(triangleCounts(), ElementsAre(8, 8));
  // The request names the first instance alone, yet both placements of the selector are expected
  // to change.
  state->RequestInstanceMeshLevel(kFirstPlacement, first, 1);
  EXPECT_THAT(triangleCounts(), ElementsAre(2, 2));

  state->RequestInstanceMeshLevel(kFirstPlacement, first, 2);
  state->SetMeshLevel(0);  // Drops that request.
  EXPECT_THAT(Ask(RequestKind::Nothing), IsEmpty());
}

TEST_F(RequestTest, GroupsAndViewExtrasOfADigestAreSent) {
  const ImageKey image = model.InsertGreyImage(1, 1, Bytes{7});
  const std::array<uint32_t, 4> words = {1, 0, instance.id, 0};
  // The keyed data serves to bring 16 bytes into the model, whose offset is then lent to the
  // groups added straight to the tables.
  const DataKey stored = model.InsertKeyedData(sizeof(words), words.data(), 0xFFFFFFFF);
  const uint64_t offset = Tables().keyedData.Find(stored)->offset;
  Tables().groups.Add({.key = {1}, .byteSize = sizeof(words), .offset = offset});
  // A group without bytes can't be sent, and must be reported as missing instead: entity 2 of kind
  // 10.
  Tables().groups.Add({.key = {2}, .byteSize = 0, .offset = offset});
  Tables().views.Add({.key = {1}, .images = {image}});
  Start();
  StreamUntilIdle();
  EXPECT_THAT(Content().groups.at(1), testing::ElementsAreArray(words));
  EXPECT_THAT(Picture().missing,
              ElementsAre(Streamed::EntityNotice{Streamed::kFirstAttachedModel, 2, 10}));
  EXPECT_FALSE(Content().views.at(1).camera);
  EXPECT_THAT(Content().views.at(1).extras.value().images, ElementsAre(image.id));
}

}  // namespace
}  // namespace ZR::Store
