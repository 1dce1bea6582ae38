/*
 * Packs model files into bundles, unpacks them and checks the outcome against bytes spelled out by
 * hand, malformed input and file operations made to fail. The fixture keeps the sources in
 * "model", the bundle in "m.zrz" and the unpacked files in "out", all in one temporary folder.
 * Pack and Extract share a faulty disk and a sink, so a test can inject a fault, run either one
 * and then look at the messages and at the names left in the folder.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "bundle_bytes.h"
#include "store/bundle/bundle_reader.h"
#include "store/bundle/bundle_writer.h"
#include "support/faulty_file_system.h"
#include "support/noise.h"
#include "support/recording_sink.h"
#include "support/temp_folder.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace Testing::BundleBytes;
using testing::ElementsAre;
using testing::MatchesRegex;

constexpr size_t kMiB = 1 << 20;
constexpr BundleLayout kLayouts[] = {BundleLayout::Stream, BundleLayout::Indexed};

std::string Block(const std::string& records, CompressionMethod method = CompressionMethod::Zstd) {
  ByteWriter out;
  EXPECT_TRUE(CompressToBlockRecord(AsBytes(records), out, method));
  return {out.View().begin(), out.View().end()};
}

class BundleTest : public testing::Test {
 protected:
  // No test writes a file called c, so the default names also show that a name without a file is
  // skipped.
  void Pack(BundleLayout layout, const std::set<std::string>& names = {"a", "b", "c"}) {
    CreateBundle(bundle, names, folder / "model", layout, disk, &sink);
  }
  void Extract() { ExtractBundle(folder / "out", bundle, disk, &sink); }

  void ExpectUnpackedModel() {
    ASSERT_EQ(folder.Names("out"), folder.Names("model"));
    for (const std::string& name : folder.Names("model")) {
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing files of several megabytes.
      EXPECT_TRUE(ReadFile(folder / ("out/" + name)) == ReadFile(folder / ("model/" + name)));
    }
    std::filesystem::remove_all(folder / "out");
  }

  // Fails each file operation of `action` in turn. Each time it must throw; then `check` runs. Only
  // an action that makes `result` may pass a fault of its last step, the sync of the folder that
  // the new file is in by then, and that file is removed again.
  void FailEachOperation(auto action, auto check, const std::string& result = {}) {
    // The loop ends in the first round whose fault is never reached. An action of 20 operations,
    // for example, meets a fault in rounds 1 to 20 and completes in round 21, and what it made
    // then stays for the caller to use.
    for (size_t nth = 1;; ++nth) {
      SCOPED_TRACE(nth);
      disk.Reset();
      disk.Inject({.nth = nth, .shortTransfer = nth % 2 == 0});
      const std::string text = ThrownText(action);
      if (disk.FailureCount() == 0) {
        EXPECT_EQ(text, kNothingThrown);
        // Guards against an action that hardly touches the disk, for which the loop would end
        // early and prove little.
        EXPECT_GT(nth, 10u);
        return disk.Reset();
      }
      // An operation count equal to nth means that nothing was tried after the failed step, so the
      // fault hit the last one. The new file has to go before the next round, whose check expects
      // a folder without it.
      if (text == kNothingThrown && !result.empty() && disk.OperationCount() == nth) {
        std::filesystem::remove(result);
        continue;
      }
      EXPECT_THAT(sink.Messages(), testing::Contains(text));
      check();
    }
  }

  TempFolder folder;
  const std::string bundle = folder / "m.zrz";
  FaultyFileSystem disk;
  RecordingSink sink;
};

TEST_F(BundleTest, HasTheBytesOfItsFormat) {
  WriteTextFile(folder / "model/a", "0123456789");
  WriteTextFile(folder / "model/empty", "");
  WriteTextFile(folder / "model/directory/a", "x");

  Pack(BundleLayout::Stream, {"directory", "missing"});
  // The length is given because the text holds zero bytes: 4 + 4 for the version, 4 + 4 + 1 for
  // the directory record and 4 for the end make 21. Neither a directory nor a missing file leaves
  // a record.
  EXPECT_EQ(ReadTextFile(bundle), std::string("V\0\0\0\2\0\0\0D\0\0\0\1\0\0\0.T\0\0\0", 21));
  EXPECT_THAT(sink.Messages(), ElementsAre(MatchesRegex("Create \\.zrz ms: [0-9]+")));
  Pack(BundleLayout::Stream, {"a"});
  EXPECT_EQ(ReadTextFile(bundle),
            StreamStart() + Record('F', "a") + Record('f', "0123456789") + End());
  Pack(BundleLayout::Stream, {"empty"});
  EXPECT_EQ(ReadTextFile(bundle), StreamStart() + Record('F', "empty") + End());
  Pack(BundleLayout::Indexed, {"a"});
  EXPECT_EQ(ReadTextFile(bundle),
            IndexedStart() + IndexEntry("a", 10) + End() + "0123456789" + End());
}

TEST_F(BundleTest, ALargeFileIsCompressedInPiecesOfWholeRecords) {
  WriteTextFile(folder / "model/a", std::string(3 * kMiB, 'x'));
  Pack(BundleLayout::Stream);
  // Each piece holds 1 MiB of contents. The opening records share the first block and the end
  // record shares the last, so 3 MiB make three blocks.
  const std::string data = Record('f', std::string(kMiB, 'x'));
  EXPECT_EQ(ReadTextFile(bundle),
            Block(StreamStart() + Record('F', "a") + data) + Block(data) + Block(data + End()));
}

TEST_F(BundleTest, UnpacksWhatWasPacked) {
  Bytes mixed = Noise(kMiB + 5);
  mixed.resize(3 * kMiB + 1);
  WriteFile(folder / "model/a", mixed);
  WriteTextFile(folder / "model/b", "");
  WriteTextFile(folder / "model/\xC3\xA9", "short");
  for (const BundleLayout layout : kLayouts) {
    Pack(layout, {"a", "b", "\xC3\xA9"});
    EXPECT_EQ(CheckBundle(bundle, disk, &sink), layout);
    Extract();
    EXPECT_THAT(sink.Messages().back(),
                MatchesRegex("Decompressed .*/m.zrz to .*/out in [0-9]+ ms."));
    // An existing output folder is refused, and the comparison after this shows that its files
    // were left as they were.
    EXPECT_EQ(ThrownText([&] { Extract(); }), "Given .zrz output path invalid: " + folder / "out");
    ExpectUnpackedModel();
  }
}

TEST_F(BundleTest, AnUnfinishedDigestIsNotPacked) {
  WriteTextFile(folder / "model/_digest.zri", "cut sh");
  WriteTextFile(folder / "model/_digest.zri_old", "whole");
  Pack(BundleLayout::Stream, {"_digest.zri"});
  Extract();
  EXPECT_THAT(folder.Names("out"), ElementsAre("_digest.zri"));
  EXPECT_EQ(ReadFile(folder / "out/_digest.zri"), ReadFile(folder / "model/_digest.zri_old"));
}

TEST_F(BundleTest, ReadsWhatOnlyOtherWritersProduce) {
  // A subdirectory, an LZ4 block, a record that runs on after its block, and no end record.
  const std::string contents(2000, 'x');
  const std::string records =
      StreamStart() + Record('D', "sub/way") + Record('F', "a") + Record('f', contents);
  // The records before the contents take 17 + 15 + 9 bytes and the data header 8, so the block
  // ends after 951 of the 2000 bytes and the other 1049 follow uncompressed.
  WriteTextFile(bundle,
                Block(records.substr(0, 1000), CompressionMethod::Lz4) + records.substr(1000));
  Extract();
  EXPECT_EQ(ReadTextFile(folder / "out/sub/way/a"), contents);
}

TEST_F(BundleTest, ABadBundleIsReportedAndWritesNothingAnywhere) {
  const std::string corrupt = "File corrupt: " + bundle;
  const std::string file = Record('F', "a") + Record('f', std::string(600, 'x'));
  std::string overstated = Block(file);
  // Bytes 12 to 15 of a block hold the size of its unpacked records; here 617 is raised to 618.
  overstated.replace(12, 4, Word(file.size() + 1));
  // The groups are wrong starts and codes, sizes that do not match the data, and paths that lead
  // out of the output folder. In the index with two entries the sizes 2 and 2^64 - 1 add up to 1
  // in 64 bits, so a plain sum would seem to fit the two bytes that follow.
  const std::pair<std::string, std::string> cases[] = {
      {Word('V') + "\2", corrupt},
      {Word('Q') + Word(2), corrupt},
      {Word('V') + Word(4), "Invalid zrz version: " + bundle},
      {StreamStart() + Word('V') + Word(3),
       "Version mismatched: " + bundle + "; Expected 2; Actual 3"},
      {IndexedStart() + Word('V') + Word(2),
       "Version mismatched: " + bundle + "; Expected 3; Actual 2"},
      {StreamStart() + IndexEntry("a", 0), "Unexpected code: " + bundle},
      {IndexedStart() + Block(file), "Unexpected code: " + bundle},
      {StreamStart() + Record('f', "no file"), "Unable to write data: "},

      {StreamStart() + file + "T", corrupt},
      {StreamStart() + file + Word('f') + Word(0xFFFFFFFF), corrupt},
      {StreamStart() + Word('Z') + Word(1) + Word(0xFFFFFFFF) + Word(9), corrupt},
      {StreamStart() + overstated, corrupt},
      {StreamStart() + Block(Block(file) + file), corrupt},
      {IndexedStart() + IndexEntry("a", 6) + End() + "short", corrupt},
      {IndexedStart() + IndexEntry("a", 2) + IndexEntry("b", ~uint64_t{0}) + End() + "ab", corrupt},

      {StreamStart() + Record('F', "../escaped"), corrupt},
      {StreamStart() + Record('F', folder / "escaped"), corrupt},
      {StreamStart() + Record('D', "a/../../escaped"), corrupt},
      {StreamStart() + Record('D', std::string("..\0", 3)) + Record('F', "escaped"), corrupt},
      {IndexedStart() + Record('D', "../escaped"), corrupt},
      {IndexedStart() + IndexEntry("../escaped", 0) + End(), corrupt},
  };
  for (const auto& [contents, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(contents));
    WriteTextFile(bundle, contents);
    EXPECT_EQ(ThrownText([&] { Extract(); }), text);
    EXPECT_THAT(folder.Names(), ElementsAre("m.zrz"));
    const std::vector<std::string> messages = sink.Messages();
    // The error comes before the closing time message, which is sent after a failure too.
    EXPECT_EQ(messages.end()[-2], text);
    EXPECT_THAT(messages.back(), testing::StartsWith("Decompressed "));
  }
  EXPECT_EQ(ThrownText([&] { CheckBundle(folder.Root(), disk, nullptr); }),
            "Given .zrz input path invalid: " + folder.Root());
}

TEST_F(BundleTest, AnyFailedFileOperationThrowsAndLeavesNoResult) {
  WriteTextFile(folder / "model/a", "first");
  WriteTextFile(folder / "model/b", "second");
  for (const BundleLayout layout : kLayouts) {
    std::filesystem::remove(bundle);
    FailEachOperation([&] { Pack(layout); },
                      [&] { EXPECT_THAT(folder.Names(), ElementsAre("model")); }, bundle);
    // No result is named here, so even a fault in the last operation must throw. The bundle is the
    // one that the last round of Pack left behind.
    FailEachOperation([&] { Extract(); },
                      [&] { EXPECT_THAT(folder.Names(), ElementsAre("m.zrz", "model")); });
    ExpectUnpackedModel();
  }

  disk.Inject({.operation = FileOperation::Write});
  EXPECT_EQ(ThrownText([&] { Pack(BundleLayout::Stream); }), "Unable to write data: " + bundle);
}

}  // namespace
}  // namespace ZR::Store
