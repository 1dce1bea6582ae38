// The requests that name what they want.

#include <fmt/core.h>

#include "base/byte_writer.h"
#include "support/noise.h"
#include "support/packed.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using enum RequestKind;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using Words = std::vector<uint32_t>;

// Sends requests that list keys of models or of placements, and compares the records that come
// back. The fixture builds the model, AddGroups writes groups into its digest, StartAndAttach
// opens a fresh stream, and Answer turns the records of one request into a short text. What a
// stream has sent is not sent again, so the order of requests matters until the next start. Model
// numbers count downwards, so a model included by the main one has the number below it.
constexpr uint32_t kMain = Streamed::kFirstAttachedModel;
constexpr uint32_t kIncluded = kMain - 1;
constexpr uint32_t kFree = 7;
constexpr uint32_t kAbsentKey = 99;

class ByIdTest : public StreamFixture {
 protected:
  // Each list of words becomes a group, with the keys 1, 2 and so on, by way of the digest.
  void AddGroups(const std::vector<Words>& groups) {
    ByteWriter records;
    // Keys begin at 1 in every call, so a second call for the same model would repeat them.
    uint32_t key = 0;
    // A group's words are the number of its instances, a pair of include and instance for each,
    // the number of its sub-groups and a pair for each of those. {1, 0, 12, 0} holds instance 12
    // of the model itself and has no sub-groups.
    for (const Words& words : groups) {
      const auto size = static_cast<uint32_t>(AsBytes(words).size());
      // The words are stored as keyed data and the group's record only points at them, hence the
      // lookup of the offset.
      const uint64_t offset =
          Tables().keyedData.Find(model.InsertKeyedData(size, words.data(), kNeverSent))->offset;
      records.AppendBytes(Packed(49, 1, 71, 1, 71, ++key, size, 0, offset));
    }
    ReopenWithMoreRecords(records.View());
  }

  void StartAndAttach() {
    Start();
    // Takes up the records of the attachment, so that the next answer holds only what its own
    // request brings.
    Ask(Nothing);
  }

  // The codes of an answer without its 'N's, each 'm' with its id and kind, and the 'T' with its
  // kind.
  std::string Answer(StreamRequest request) {
    // This is the 5 in every expected 'T': T(5,7) ends request 5 of kind 7. The parameter is a
    // copy, so the caller's request keeps its own id.
    request.requestId = 5;
    std::string text;
    for (const RawRecord& record : Ask(request)) {
      if (record.code == 'N') continue;
      text += (text.empty() ? "" : " ") + CodesOf({&record, 1});
      if (record.code == 'm') text += fmt::format("({},{:x})", record.Word(2), record.Word(3));
      if (record.code == 'T') text += fmt::format("({},{:x})", record.Word(2), record.Word(3));
    }
    return text;
  }

  static constexpr uint32_t kNeverSent = 0xFFFFFFFF;
  const MeshKey triangle = model.InsertMesh(TestMesh::Triangle());
};

TEST_F(ByIdTest, EveryKindAnswersPresentIdsAbsentIdsAFreeIndexAndNoList) {
  const uint32_t matrix = model.InsertMatrix(At({1, 2, 3})).id;
  const MaterialKey red = model.InsertColourMaterial({1, 0, 0, 1});
  const uint32_t map = model.InsertMaterialMap(std::vector<MaterialRun>{{0, 1, red}}).id;
  const uint32_t image = model.InsertGreyImage(1, 1, Bytes{7}).id;
  const uint32_t data = model.InsertKeyedData(4, "data", 0).id;
  const uint32_t instance = model.InsertInstance({.mesh = triangle}).id;
  AddGroups({{1, 0, instance, 0}});

  const struct {
    RequestKind kind;
    uint32_t key;
    // What to expect for a key that exists, for one that does not, for a model index not in use,
    // and as the closing record. The first three are empty or end in a space, so that they can be
    // joined with the last. An 'm' of kind 9 reports the model, one of another kind the key.
    std::string present, absent, free, end;
  } cases[] = {
      {MeshIds, triangle.id, "S M Q ", "m(99,7) ", "m(7,9) m(99,7) ", "T(5,7)"},
      {ImageIds, image, "E ", "m(99,8) ", "m(0,9) m(99,8) ", "T(5,8)"},
      {DataIds, data, "d ", "m(99,1) ", "m(7,9) m(99,1) ", "T(5,1)"},
      {GroupIds, 1, "G ", "m(99,a) ", "m(7,9) ", "T(5,a)"},
      {MaterialIds, red.id, "S ", "m(99,3) ", "m(7,9) ", "T(5,3)"},
      {MatrixIds, matrix, "176 ", "m(99,4) ", "m(7,9) ", "T(5,4)"},
      {MaterialMapIds, map, "S A ", "m(99,2) ", "m(7,9) ", "T(5,2)"},
      {InstanceIdsWithMeshData, instance, "S M Q 176 I ", "m(99,5) ", "m(7,9) m(99,5) ",
       "T(5,20000005)"},
      {InstanceIdsWithoutMeshData, instance, "S M 176 I ", "m(99,5) ", "m(7,9) m(99,5) ", "T(5,5)"},
      {InstanceGroupIncsWithMeshData, 1, "S M Q 176 I ", "", "", "T(5,60000005)"},
      {InstanceGroupIncsWithoutMeshData, 1, "S M 176 I ", "", "", "T(5,40000005)"},
  };
  for (const auto& [kind, key, present, absent, free, end] : cases) {
    SCOPED_TRACE(RequestKindName(kind));
    // Relies on the order of the enum: the two kinds that take incs must have values from here up,
    // and the others in the table lower ones.
    const bool takesIncs = kind >= InstanceGroupIncsWithMeshData;
    const auto answer = [&](const std::optional<std::vector<IdPair>>& list) {
      return Answer(takesIncs ? StreamRequest{.kind = kind, .incs = list}
                              : StreamRequest{.kind = kind, .ids = list});
    };
    const uint32_t owner = takesIncs ? kFirstPlacement : kMain;
    // Each case needs a fresh stream, since the cases share the triangle and would miss the
    // records an earlier one had already brought.
    StartAndAttach();
    // The doubled pair goes first, while nothing has been sent yet, and must bring one set of
    // records, not two.
    EXPECT_EQ(answer({{{owner, key}, {owner, key}}}), present + end);
    EXPECT_EQ(answer({{{owner, key}}}), end) << "nothing is sent twice";
    EXPECT_EQ(answer({{{owner, kAbsentKey}}}), absent + end);
    EXPECT_EQ(answer({{{kFree, kAbsentKey}}}), free + end);
    EXPECT_EQ(answer(std::nullopt), end);
    EXPECT_THAT(sink.Messages(),
                Contains(fmt::format("Requested {} but did not provide {}", RequestKindName(kind),
                                     takesIncs ? "incs_ptr" : "ids_ptr")));
  }

  // These still use the stream of the last case. Even the raw value 19 gets a closing record, of
  // kind 0.
  for (const RequestKind kind :
       {Nothing, Version, Boundings, DebugWorstBoundingResidue, RequestKind{19}}) {
    EXPECT_EQ(Answer({.kind = kind}), "T(5,0)");
  }
  EXPECT_EQ(Answer({.kind = ComputeInstanceIncBounding}), "b T(5,c)");
  EXPECT_EQ(Answer({.kind = GetKeyInfo, .keyKind = 1, .keyModel = kMain}), "e T(5,0)");
  EXPECT_EQ(Answer({.kind = GetKeyInfo, .keyKind = 1, .keyModel = kFree + 1}), "m(8,9) T(5,0)");
}

TEST_F(ByIdTest, SelectorsDerivedMeshesAndMeshesWithoutDataGoByWhatHoldsTheData) {
  const MeshKey grid = model.InsertMesh(TestMesh::Grid(8));
  const MeshKey derived = model.InsertMesh(TestMesh::Grid(8).Translated({16, 0, 0}));
  const MeshKey selector = model.InsertMeshSelector(std::vector{grid, triangle});
  const InstanceKey empty = Place(kEmptyMesh);
  StartAndAttach();
  // Level 1 picks the second mesh of a selector, so asking for the selector brings the triangle
  // and not the grid.
  state->SetMeshLevel(1);

  Ask({.kind = MeshIds, .ids = {{{kMain, selector.id}}}});
  EXPECT_TRUE(Content().meshes.at(triangle.id).geometry);
  // This has to be checked before the next request, which brings the grid as the base of the
  // derived mesh.
  EXPECT_FALSE(Content().meshes.contains(grid.id));
  Ask({.kind = MeshIds, .ids = {{{kMain, derived.id}}}});
  EXPECT_EQ(Content().meshes.at(derived.id).base, grid.id);
  EXPECT_TRUE(Content().meshes.at(grid.id).geometry);

  // A lack of data shows as the bit 0x08000000 on top of the kind: 7 for the mesh becomes 8000007,
  // and 5 for the instance becomes 8000005.
  EXPECT_EQ(Answer({.kind = MeshIds, .ids = {{{kMain, kEmptyMesh.id}}}}), "m(0,8000007) T(5,7)");
  EXPECT_EQ(Answer({.kind = InstanceIdsWithMeshData, .ids = {{{kMain, empty.id}}}}),
            "m(1,8000005) T(5,20000005)");
}

TEST_F(ByIdTest, AnImageComesAsItsPreviewAloneWhenThatIsAskedFor) {
  const Bytes pixels = Noise(600 * 600 * 3);
  const uint32_t image = model.InsertRgbImage(600, 600, pixels).id;
  const uint32_t twin = model.InsertRgbImage(600, 600, pixels).id;
  StartAndAttach();
  // The request names the second image and the checks look under the first, because equal pixels
  // arrive under the first key.
  Ask({.kind = ImageIds, .ids = {{{kMain, twin}}}, .previewsOnly = true});
  EXPECT_TRUE(Content().images.at(image).preview);
  EXPECT_FALSE(Content().images.at(image).full);
  // The preview sent before must not make the whole image count as sent.
  Ask({.kind = ImageIds, .ids = {{{kMain, twin}}}});
  EXPECT_TRUE(Content().images.at(image).full);
}

TEST_F(ByIdTest, GroupsLeadToTheirSubGroupsAndInstancesAndBadOnesToNothing) {
  std::vector<uint32_t> instances;
  for (int i = 0; i < 3; ++i) instances.push_back(Place(triangle).id);
  // Following group 1 has to end although it leads back to itself. The last group claims 2^30
  // sub-groups that are not there; at 8 bytes a pair these would take 2^33 bytes, which wraps to 0
  // in 32 bits.
  AddGroups({{1, 0, instances[0], 3, 0, 1, 0, 2, 0, 3},  // itself, a good group and a bad one
             {1, 0, instances[1], 0},
             {1, 0, instances[2], 0x40000000}});
  const auto sentInstances = [&](bool followSubGroups) {
    StartAndAttach();
    Ask({.kind = InstanceGroupIncsWithMeshData,
         .incs = {{{kFirstPlacement, 1}}},
         .followSubGroups = followSubGroups});
    return Content().instanceOrder;
  };
  EXPECT_THAT(sentInstances(false), ElementsAre(instances[0]));
  // The third instance stays out although its entry stands before the bad count: such a group
  // yields nothing at all.
  EXPECT_THAT(sentInstances(true), testing::UnorderedElementsAre(instances[0], instances[1]));

  EXPECT_EQ(Answer({.kind = GroupIds, .ids = {{{0, 1}}}}), "G T(5,a)");
  EXPECT_EQ(Answer({.kind = GroupIds, .ids = {{{0, 1}}}, .followSubGroups = true}), "G G T(5,a)");
}

TEST_F(ByIdTest, KeysAndGroupsOfIncludedModelsResolveToo) {
  const uint32_t own = Place(triangle).id;
  // An instance without mesh data, which the instance lists below must leave out.
  Place(kEmptyMesh);
  AddGroups({{0, 1, kFirstPlacement - 1, 1}});  // leads to group 1 of the included model

  Model part = cache.CreateModel(folder / "part");
  const uint32_t included = part.InsertInstance({.mesh = part.InsertMesh(TestMesh::Triangle())}).id;
  const Words words = {1, 0, included, 0};
  ModelTables& tables = part.Impl().Tables();
  const uint64_t offset =
      tables.keyedData.Find(part.InsertKeyedData(16, words.data(), kNeverSent))->offset;
  // The size must match the four words above.
  tables.groups.Add({.key = {1}, .byteSize = 16, .offset = offset});
  part.PrepareStream(1);
  model.IncludeModel(part);
  StartAndAttach();

  const auto keys = [&](uint32_t kind, uint32_t of) {
    const Words record =
        Ask({.kind = GetKeyInfo, .requestId = 5, .keyKind = kind, .keyModel = of}).at(0).Words();
    // Skips the first five words; the rest begins with a count.
    return Words(record.begin() + 5, record.end());
  };
  EXPECT_THAT(keys(1, kIncluded), ElementsAre(1, 2));
  EXPECT_THAT(keys(0x02000005, kMain), ElementsAre(1, own));
  // With model 0 the list spans both models: the keys of each follow its number, and 0xFFFFFFFF
  // stands between the two.
  EXPECT_THAT(keys(0x12000005, 0), ElementsAre(2, kMain, own, 0xFFFFFFFF, kIncluded, included));
  EXPECT_THAT(keys(0x12000005, 3), ElementsAre(0));
  // Kind 7 brings not even a count, unlike the empty list above, which is a single 0.
  EXPECT_THAT(keys(7, kMain), IsEmpty());

  Ask({.kind = GroupIds, .ids = {{{0, 1}}}, .followSubGroups = true});
  EXPECT_EQ(Content(kIncluded).groups.at(1), words);
  Ask({.kind = InstanceGroupIncsWithoutMeshData, .incs = {{{kFirstPlacement - 1, 1}}}});
  EXPECT_THAT(Content(kIncluded).instanceOrder, ElementsAre(included));
}

TEST_F(ByIdTest, AGroupMemberOfAnIncludedModelIsThatModelsInstance) {
  const uint32_t own = Place(triangle).id;
  Model part = cache.CreateModel(folder / "part");
  const uint32_t included = part.InsertInstance({.mesh = part.InsertMesh(TestMesh::Triangle())}).id;
  // The test only proves something if the ids are equal, since then nothing but the include tells
  // the two instances apart.
  ASSERT_EQ(own, included);
  part.PrepareStream(1);
  const IncludeKey partInclude = model.IncludeModel(part);
  constexpr uint32_t kNoInclude = 9;
  // The second member names an include that does not exist. It must be dropped and not fall back
  // to the main model, where its id would match.
  AddGroups({{2, partInclude.id, included, kNoInclude, included, 0}});
  StartAndAttach();

  Ask({.kind = InstanceGroupIncsWithoutMeshData, .incs = {{{kFirstPlacement, 1}}}});
  EXPECT_THAT(Content(kIncluded).instanceOrder, ElementsAre(included));
  EXPECT_THAT(Content(kMain).instanceOrder, IsEmpty());
}

}  // namespace
}  // namespace ZR::Store
