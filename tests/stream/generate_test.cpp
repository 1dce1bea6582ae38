/*
 * Generates .zrs streams and .zrz bundles from small models and reads the files back, comparing
 * records, decoded content, log messages and folder listings with what is expected. The fixture
 * supplies an open model, the sink that collects its messages, and a disk through which file
 * operations can be counted or made to fail. Tests that count or inject operations reset the disk
 * first, so that earlier operations and faults have no part in the result. Failure tests look at
 * both sides: the text thrown or logged, and the files that were there before.
 */
#include <filesystem>
#include <utility>

#include "support/image_files.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::MatchesRegex;

constexpr uint32_t kRoot = Streamed::kRootModel;
constexpr uint32_t kModel = Streamed::kFirstAttachedModel;

using GenerateTest = StreamFixture;

TEST_F(GenerateTest, OneTriangleGivesTheseRecordsAndMessages) {
  Place(model.InsertMesh(TestMesh::Triangle()), {5, 0, 0});
  model.PrepareStream(1);
  const size_t earlierMessages = sink.Messages().size();
  const std::string path = model.GenerateZrs();
  EXPECT_EQ(path, PathOf("model.zrs"));

  const StreamReader stream = ReadStreamFile(path);
  EXPECT_EQ(CodesOf(stream.Records()), "V e 3 e e N 176 i 3 o B B d U N S M 176 I T N Q T");
  // Each pair holds a record's position in the code list above and its whole content as words. The
  // first word is the character code that CodesOf prints: 86 is V at position 0, 101 is e, 51 is
  // 3, 105 is i, and 84 is T at positions 19 and 22.
  const std::vector<std::pair<size_t, std::vector<uint32_t>>> pinned = {
      {0, {86, 76, 76, kRoot, 0}},
      {1, {101, kRoot, 2, 0x04000009, 0, kModel, kModel}},
      {2, {51, kRoot, kModel, 0, 3}},
      {4, {101, kModel, 2, 0x0400000B, 0, 0xFFFFFFFE, 1}},
      {7, {105, 0xFFFFFFFE, kModel, 0xFFFFFFFE}},
      {8, {51, kModel, 0xFFFFFFFF, 0, 2}},
      {19, {84, 0, 0, 0}},
      {22, {84, 0, 0, 0}}};
  for (const auto& [index, words] : pinned) EXPECT_EQ(stream.Records().at(index).Words(), words);
  EXPECT_THAT(stream.Picture().texts, ElementsAre("<PRIORITY_KEYED_DATA_SENT>"));
  EXPECT_EQ(stream.Picture().sceneBounds->box, (Streamed::Bounds{{5, 0, 0}, {6, 1, 0}}));
  EXPECT_EQ(stream.Picture().sceneBounds->sizeKiB, 1u);

  const std::vector<std::string> messages = sink.Messages();
  EXPECT_THAT(std::span(messages).subspan(earlierMessages),
              ElementsAre("StreamState::SetControlFlags: StreamCulled, StreamKeyedDataOnIdle, "
                          "NoStreamLimit, AggressiveCompression",
                          "StreamState::SetLimitMiB: 4194303", "StreamState::SetMeshLevel: 0",
                          "StreamState::SetStreamCutoffScale: 1.000000", "Stream init.",
                          MatchesRegex("Attached 1 model in [0-9]+ ms\\."),
                          MatchesRegex(
                              R"(i\(0 1\) d\(1 1\) b: [0-9]+ Kb: 0 bKib: 0 mKib: \(0 0\) ms\(.*\) )"
                              R"(\(0 1 0 2 0 1 0 0 0 0 0\) vs\(0 0\) T: 0 F: 0 DIGEST -> E)"),
                          MatchesRegex(R"(i\(0 0\) d\(0 0\) b: 120 .* F: 1 STREAM -> E)"),
                          "Generated .zrs file: " + path));

  // A stream leaves nothing in the model, not even the matrix of its placement.
  EXPECT_EQ(Tables().matrices.size(), 2u);
  const Bytes first = ReadFile(path);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadFile(model.GenerateZrs()), first);
}

TEST_F(GenerateTest, ModelWithoutInstancesEndsIdle) {
  const StreamReader stream = ReadStreamFile(model.GenerateZrs(folder / "empty.zrs"));
  EXPECT_EQ(CodesOf(stream.Records()), "V e 3 e e N 176 i 3 d U T T");
  EXPECT_THAT(stream.Records().back().Words(), ElementsAre(84, 2, 0, 0));
}

// At 4 bytes an entry, fetching each one alone would take 5000 reads; a count below 10 shows that
// they are fetched in bulk if at all. The disk is reset after the preparation, whose reads would
// otherwise count too. Ids start at 2 here, so entry i is looked up at i + 2.
TEST_F(GenerateTest, SmallKeyedDataAreNotReadOneByOne) {
  for (uint32_t i = 0; i < 5000; ++i) model.InsertKeyedData(sizeof(i), &i, /*priority=*/1);
  model.PrepareStream(1);
  disk.Reset();
  const StreamReader stream = ReadStreamFile(model.GenerateZrs());
  EXPECT_LT(disk.OperationCount(FileOperation::Read), 10u);
  for (uint32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(FieldCursor(stream.Content().keyedData.at(i + 2)).Word(), i);
  }
}

TEST_F(GenerateTest, EveryFailureOfTheOutputFileIsThrownAndKeepsTheOldOne) {
  Place(model.InsertMesh(TestMesh::Grid(20)));
  model.PrepareStream(1);
  Reopen(/*readOnly=*/true);  // so that the output is the only file open for writing
  const std::string path = folder / "out.zrs";
  // Each call puts the old file back, clears the previous fault and its counts, then arms the new
  // one. The stream is built under another name and renamed at the end, so after a failure the old
  // content must still be there and the folder must show no extra name.
  const auto generate = [&](FileFault fault) {
    WriteTextFile(path, "old");
    disk.Reset();
    disk.Inject(std::move(fault));
    std::string text = ThrownText([&] { model.GenerateZrs(path); });
    EXPECT_EQ(ReadTextFile(path), "old");
    EXPECT_THAT(folder.Names(), ElementsAre("model", "out.zrs")) << "a file was left behind";
    return text;
  };
  EXPECT_EQ(generate({.operation = FileOperation::Create}), "Unable to open file: " + path);
  EXPECT_EQ(generate({.operation = FileOperation::Close}), "Unable to write data: " + path);
  EXPECT_EQ(generate({.operation = FileOperation::Rename}), "Unable to open file: " + path);
  // A fault on the nth write takes effect only if there is an nth write, so this mesh must need at
  // least four. With fromThenOn false the writes after the failed one succeed, and the earlier
  // failure must still be reported.
  for (size_t nth = 1; nth <= 4; ++nth) {
    for (const bool fromThenOn : {false, true}) {
      EXPECT_EQ(generate({FileOperation::Write, "", nth, fromThenOn, /*shortTransfer=*/true}),
                "Unable to write data: " + path);
    }
  }
  EXPECT_EQ(ThrownText([] { Model().GenerateZrs(); }), "Used an invalid Model");

  // A folder that is missing, or whose files can't even be looked up.
  disk.Reset();
  // A link to itself makes lookups below it fail with an error instead of answering that nothing
  // is there, which is a different case from the absent folder.
  std::filesystem::create_directory_symlink(folder / "loop", folder / "loop");
  for (const char* name : {"absent/out.zrs", "loop/out.zrs"}) {
    const std::string unreachable = folder / name;
    EXPECT_EQ(ThrownText([&] { model.GenerateZrs(unreachable); }),
              "Unable to open file: " + unreachable);
    EXPECT_EQ(sink.Messages().back(), "Unable to open file: " + unreachable);
  }
}

// The clip region names matrix 77, which was never inserted. That absence is noticed in each round
// but on its own leaves the unreadable count at zero; a read that fails adds a second notice and
// raises the count.
TEST_F(GenerateTest, UnreadableDataAreReportedAndCountedButAbsentOnesOnlyReported) {
  const ImageKey image =
      model.InsertEncodedImage(TestImage::Gradient(200, 200, 3).AsPng(), ImageFormat::Png);
  TestMesh triangle = TestMesh::Triangle();
  triangle.record.faceMaterial = model.InsertTexturedMaterial({.diffuseTextures = {{image}}});
  const MeshKey mesh = model.InsertMesh(triangle);
  const ClipRegionKey clip = model.InsertClipRegion(std::array{ClipItem{.matrix = {77}}});
  model.InsertInstance({.mesh = mesh, .clipRegion = clip});
  const DataKey data = model.InsertKeyedData(3, "abc", 1);
  model.PrepareStream(1);
  const Streamed::EntityNotice absentMatrix{kModel, 77, 4};

  const std::vector<std::pair<std::string, Streamed::EntityNotice>> cases = {
      {"_data.zri", {kModel, data.id, 0x08000001}},
      {"_images.zri", {kModel, image.id, 0x08000008}},
      {"_stream_images.zrd", {kModel, image.id, 0x08000008}},
      {"_stream_meshes.zrd", {kModel, mesh.id, 0x08000007}}};
  for (const auto& [file, notice] : cases) {
    SCOPED_TRACE(file);
    // The order matters: the old fault is cleared so that opening succeeds, and the new one is
    // armed only afterwards, when the payloads still have to come from the files.
    disk.Reset();
    Reopen();
    disk.Inject({.operation = FileOperation::Read, .fileName = file, .fromThenOn = true});
    EXPECT_THAT(ReadStreamFile(model.GenerateZrs()).Picture().missing,
                testing::UnorderedElementsAre(absentMatrix, notice));
    EXPECT_GT(model.GetUnreadableDataCount(), 0u);
  }
  EXPECT_THAT(sink.Messages(), Contains("Failed reading KeyedData (4294967293,2)"));

  disk.Reset();
  Reopen();
  EXPECT_THAT(ReadStreamFile(model.GenerateZrs()).Picture().missing, ElementsAre(absentMatrix));
  EXPECT_EQ(model.GetUnreadableDataCount(), 0u);
}

// The bundle is opened read-only, so its stream data have to come from the bundle itself. Grid(6)
// gives 50 triangles, two for each of 5 * 5 cells, and finding that number again shows that the
// geometry came along whole.
TEST_F(GenerateTest, BundlesOfBothLayoutsStreamLikeTheirModel) {
  Place(model.InsertMesh(TestMesh::Grid(6)), {1, 2, 3});
  for (const bool indexed : {false, true}) {
    const std::string path = folder / (indexed ? "indexed.zrz" : "packed.zrz");
    EXPECT_EQ(model.GenerateZrz(path, /*withStreamFiles=*/true, false, indexed), path);
    EXPECT_EQ(sink.Messages().back(), "Generated .zrz file: " + path);
    Model bundled = cache.CreateModel(path, /*readOnly=*/true);
    const auto placed = ReadStreamFile(bundled.GenerateZrs(folder / "b.zrs")).PlacedInstances();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].triangles.size(), 50u);
  }
}

TEST_F(GenerateTest, AModelWithoutInstancesIsBundledWithoutATree) {
  const DataKey data = model.InsertKeyedData(3, "abc", 1);
  const std::string path = model.GenerateZrz(folder / "empty.zrz", true, true, true);
  Model bundled = cache.CreateModel(path, /*readOnly=*/true);
  EXPECT_THAT(ReadStreamFile(bundled.GenerateZrs(folder / "b.zrs")).Content().keyedData.at(data.id),
              ElementsAre('a', 'b', 'c'));
}

TEST_F(GenerateTest, AFailedBundleLeavesWhatWasThere) {
  const std::string path = PathOf("model.zrz");
  // Listed before the trial bundle is made and removed. After each failure the folder must show
  // these names again, so neither a partial bundle nor its temporary file may stay.
  const std::vector<std::string> names = folder.Names("model");
  std::filesystem::remove(model.GenerateZrz("", false, false, false));  // now no digest is due
  // The messages name the bundle that was asked for, not the file that was to become it.
  const struct {
    FileOperation operation;
    std::string message;
  } faults[] = {{FileOperation::Create, "Unable to open file: " + path},
                {FileOperation::Write, "Unable to write data: " + path},
                {FileOperation::Close, "Unable to write data: " + path},
                {FileOperation::Rename, "Unable to rename: " + path}};
  for (const bool wasThere : {false, true}) {
    for (const auto& [operation, message] : faults) {
      SCOPED_TRACE(message);
      if (wasThere) WriteTextFile(path, "old");
      disk.Reset();
      disk.Inject({.operation = operation});
      // The exception carries one general text for the four faults; which step failed is told by
      // the last message in the sink.
      EXPECT_EQ(ThrownText([&] { model.GenerateZrz("", false, false, false); }),
                "Failed to generate .zrz file: " + path);
      EXPECT_EQ(sink.Messages().back(), message);
      EXPECT_EQ(std::filesystem::exists(path), wasThere);
      if (wasThere) {
        EXPECT_EQ(ReadTextFile(path), "old");
      }
      // The old bundle isn't among the names listed at the start, so it goes before the
      // comparison.
      std::filesystem::remove(path);
      EXPECT_THAT(folder.Names("model"), testing::ElementsAreArray(names));
    }
  }
}

}  // namespace
}  // namespace ZR::Store
