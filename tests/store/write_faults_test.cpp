/*
 * Makes chosen file operations fail while a model is saved, closed or opened, and checks that the
 * model found afterwards is either the one before the change or the one after it. A test injects a
 * fault into the disk, triggers the write and opens the model again. Change() and IsChanged()
 * belong together, since one brings what the other looks for, and StartOver() gives the usual
 * starting point, a saved model with unsaved changes.
 */
#include <filesystem>

#include "store/digest/digest.h"
#include "store/files/open_files.h"
#include "store/payload/payloads.h"
#include "store/payload/stream_files.h"
#include "support/model_fixture.h"
#include "support/noise.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::Not;
using testing::StartsWith;

class WriteFaultsTest : public ModelFixture {
 protected:
  // Appends to every file of the model.
  void Change() {
    // In a new model the mesh and the image get key 1 and the data gets key 2, which is where
    // IsChanged() looks for them.
    const MeshKey mesh = model.InsertMesh(TestMesh::Triangle());
    const ImageKey image = model.InsertGreyImage(3, 1, Bytes{1, 2, 3});
    model.InsertKeyedData(4, "data", 0);

    ModelImpl& impl = model.Impl();
    ByteWriter scratch;
    // The blob goes in before the table of contents that refers to it.
    AppendStreamMeshBlob(impl, *Tables().FindMesh(mesh), MeshBlobKind::Indexed, Bytes(8),
                         CompressionMode::Fast, scratch);
    WriteStreamMeshToc(impl, *Tables().FindMesh(mesh));
    AppendStreamImageBlob(impl, *Tables().images.Find(image), ImageBlobKind::Full,
                          ImageDataFormat::Grey, Bytes(8), false, CompressionMode::Fast, scratch);
    WriteStreamImageToc(impl, *Tables().images.Find(image));
  }

  // Whether the model has what Change() brings. It must have all of that or nothing.
  bool IsChanged() {
    // A model without the change has one item of keyed data. Past this line a part that is missing
    // fails the test instead of returning false, which is how a mixture of old and new is caught.
    if (Tables().keyedData.size() == 1) return false;
    MeshPayload mesh;
    ImagePayload image;
    Bytes data;
    EXPECT_TRUE(ReadMeshPayload(model.Impl(), *Tables().FindMesh({1}), mesh));
    EXPECT_EQ(mesh.points, TestMesh::Triangle().points);
    EXPECT_TRUE(ReadImagePixels(model.Impl(), *Tables().images.Find({1}), image));
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3}));
    EXPECT_TRUE(ReadKeyedData(model.Impl(), {2}, data));
    EXPECT_EQ(data, (Bytes{'d', 'a', 't', 'a'}));
    // The one level is the blob from Change(), so the stream files must have been read back too.
    EXPECT_EQ(Tables().FindMesh({1})->levels.size(), 1);
    return true;
  }

  // A model that is saved, and then changed.
  void StartOver() {
    Close();
    std::filesystem::remove_all(directory);
    Reopen();
    // The first Reopen() makes a model in the empty directory. This one closes it, which writes a
    // digest, and opens it again, so the change has an earlier saved state to fall back on.
    Reopen();
    Change();
    // Comes last, so that operations are counted from the first one after the change.
    disk.Reset();
  }
};

TEST_F(WriteFaultsTest, AFailedOrShortWriteIsThrownAndCanBeTriedAgain) {
  for (const std::string file :
       {"_meshes.zri", "_images.zri", "_data.zri", "_stream_meshes.zrd", "_stream_meshes_toc.zrd",
        "_stream_images.zrd", "_stream_images_toc.zrd", "_digest.zri"}) {
    for (const bool shortTransfer : {false, true}) {
      SCOPED_TRACE(file);
      StartOver();
      const Bytes digest = ReadFile(PathOf("_digest.zri"));
      disk.Inject(
          {.operation = FileOperation::Write, .fileName = file, .shortTransfer = shortTransfer});
      EXPECT_EQ(ThrownText([&] { WriteDigest(model.Impl()); }),
                "Unable to write data: " + PathOf(file));
      // Whichever file failed, the digest on disk must still be the one from before the attempt.
      EXPECT_EQ(ReadFile(PathOf("_digest.zri")), digest);

      // The fault strikes once, so closing the model here repeats the write, this time with
      // success.
      Reopen();
      EXPECT_TRUE(IsChanged());
    }
  }
}

TEST_F(WriteFaultsTest, AnInsertThatCanNotBeWrittenIsNotInTheModel) {
  // A megabyte goes to disk within the insert and so fails there. The few bytes of Change() are
  // still waiting when the test above injects its faults, and fail in WriteDigest().
  const Bytes large = Noise(1 << 20);
  disk.Inject({.operation = FileOperation::Write, .shortTransfer = true});
  EXPECT_EQ(ThrownText([&] { model.InsertKeyedData(1 << 20, large.data(), 0); }),
            "Unable to write data: " + PathOf("_data.zri"));
  // With no operation given, the first one on the file fails, which is opening it.
  disk.Inject({.fileName = "_images.zri"});
  EXPECT_EQ(ThrownText([&] { model.InsertGreyImage(1, 1, large); }),
            "Unable to open file: " + PathOf("_images.zri"));

  // The failed inserts must not have used up keys, or IsChanged() would not find image 1 and data
  // 2.
  Change();
  Reopen();
  EXPECT_TRUE(IsChanged());
}

TEST_F(WriteFaultsTest, ClosingTellsTheSinkAndKeepsThePreviousDigest) {
  StartOver();
  disk.Inject(
      {.operation = FileOperation::Write, .fileName = "_digest.zri", .shortTransfer = true});
  // Close() does not throw. The failure is reported to the sink only.
  Close();
  EXPECT_THAT(sink.Messages(), Contains("Unable to write data: " + PathOf("_digest.zri")));
  // The previous digest must be back under its own name, with no copy left beside it.
  EXPECT_THAT(folder.Names("model"), Not(Contains("_digest.zri_old")));
  Reopen();
  EXPECT_FALSE(IsChanged());
}

TEST_F(WriteFaultsTest, EachStepOfTheDigestHasItsOwnText) {
  const std::pair<FileOperation, std::string> cases[] = {
      {FileOperation::Rename, "Unable to rename: " + PathOf("_digest.zri")},
      {FileOperation::Create, "Unable to open file: " + PathOf("_digest.zri")},
      {FileOperation::Close, "Unable to write data: " + PathOf("_digest.zri")},
      {FileOperation::Remove, "Unable to remove: " + PathOf("_digest.zri_old")},
  };
  for (const auto& [operation, text] : cases) {
    disk.Inject({.operation = operation});
    EXPECT_EQ(ThrownText([&] { WriteDigest(model.Impl()); }), text);
    // The model counts as unsaved until every step has worked, even if just the old file could not
    // be removed.
    EXPECT_TRUE(model.Impl().IsDirty());
  }
}

// Failing every operation from the nth on leaves on disk what a process killed there would.
TEST_F(WriteFaultsTest, WhereverClosingStopsTheModelIsTheOldOrTheNew) {
  StartOver();
  Close();
  // A run without faults tells how many places there are for Close() to fail at.
  const size_t operations = disk.OperationCount();

  int lost = 0;
  for (size_t nth = 1; nth <= operations; ++nth) {
    // With false the operations after the nth work again, so Close() can still repair what it
    // began. With true it can't.
    for (const bool fromThenOn : {false, true}) {
      SCOPED_TRACE(nth);
      StartOver();
      // The sink keeps the messages of earlier rounds, so only those from this index on belong to
      // this Close().
      const auto before = static_cast<ptrdiff_t>(sink.Messages().size());
      disk.Inject({.nth = nth, .fromThenOn = fromThenOn});
      Close();
      EXPECT_EQ(OpenFileCount(), 0);
      const std::vector<std::string> messages = sink.Messages();
      EXPECT_THAT(std::vector(messages.begin() + before, messages.end()),
                  Contains(StartsWith("Unable to ")));
      disk.Reset();

      // Opening for writing may change the files, so the read-only look comes first. The ordinary
      // opens after it must come to the same answer.
      Reopen(/*readOnly=*/true);
      const bool changed = IsChanged();
      lost += !changed;
      Reopen();
      Reopen();
      EXPECT_EQ(IsChanged(), changed);
      EXPECT_THAT(folder.Names("model"), Not(Contains("_digest.zri_old")));
    }
  }
  // If the change survived every round, the way back to the old model would not have been tested
  // at all.
  EXPECT_GT(lost, 0);
}

TEST_F(WriteFaultsTest, HalfABlockDoesNotStayInATableOfContents) {
  StartOver();
  disk.Inject({.operation = FileOperation::Write,
               .fileName = "_stream_meshes_toc.zrd",
               .shortTransfer = true});
  EXPECT_THROW(model.Impl().Files().Close(), Exception);
  EXPECT_EQ(OpenFileCount(), 0);
  // StartOver() saves the model before it has any blobs, so the table held nothing before the
  // block that was cut short.
  EXPECT_EQ(ReadFile(PathOf("_stream_meshes_toc.zrd")), Bytes());
}

TEST_F(WriteFaultsTest, ATableOfContentsIsNotWrittenWithoutItsBlobs) {
  for (const std::string stem : {"_stream_meshes", "_stream_images"}) {
    StartOver();
    // The fault lasts, so a second attempt within Close() can't write the blobs either. A table
    // entry would then refer to bytes that are not there.
    disk.Inject({.operation = FileOperation::Write, .fileName = stem + ".zrd", .fromThenOn = true});
    Close();
    EXPECT_EQ(OpenFileCount(), 0);
    EXPECT_EQ(ReadFile(PathOf(stem + "_toc.zrd")), Bytes());
    disk.Reset();
  }
}

TEST_F(WriteFaultsTest, KeysThatAreHandedOutAgainDoNotInheritBlobs) {
  const auto loseTheDigestAndInsertOthers = [&] {
    // Without the new digest the changed mesh and image are lost and their keys are free again,
    // while their blobs may already be on disk.
    disk.Inject({.operation = FileOperation::Write, .fileName = "_digest.zri"});
    Reopen();
    ASSERT_EQ(model.InsertMesh(TestMesh::Grid(2)), MeshKey{1});
    ASSERT_EQ(model.InsertGreyImage(1, 1, Bytes{7}), ImageKey{1});
    Reopen();
    // A leftover entry for the lost mesh 1 would show up here as a level of the new mesh 1.
    EXPECT_TRUE(Tables().FindMesh({1})->levels.empty());
    EXPECT_TRUE(Tables().images.Find({1})->levels.empty());
  };
  Change();  // in a model that never had a digest
  loseTheDigestAndInsertOthers();
  StartOver();
  loseTheDigestAndInsertOthers();
}

TEST_F(WriteFaultsTest, ATableOfContentsThatDoesNotOpenIsNotTakenForAnEmptyOne) {
  Change();
  Close();
  disk.Inject({.fileName = "_stream_meshes_toc.zrd", .fromThenOn = true});
  EXPECT_EQ(ThrownText([&] { Reopen(/*readOnly=*/true); }),
            "Unable to open file: " + PathOf("_stream_meshes_toc.zrd"));

  // As on a disk that can't be written, where a missing file can't be made either.
  std::filesystem::remove(PathOf("_stream_meshes_toc.zrd"));
  // The fault is still active, yet a file that is missing counts as having no blobs, unlike one
  // that is there and does not open.
  EXPECT_EQ(ThrownText([&] { Reopen(/*readOnly=*/true); }), kNothingThrown);
}

TEST_F(WriteFaultsTest, TheOldDigestOfAnUnfinishedWriteOutlastsAFurtherFailure) {
  Change();
  Close();
  // Imitates a process that stopped while writing the digest, with the complete one set aside and
  // the new one cut off.
  std::filesystem::rename(PathOf("_digest.zri"), PathOf("_digest.zri_old"));
  WriteTextFile(PathOf("_digest.zri"), "cut short");
  Reopen();
  disk.Inject({.operation = FileOperation::Write});
  // Closes the model under the failing write before it opens it again, so the change has to
  // survive a second broken attempt.
  Reopen();
  EXPECT_TRUE(IsChanged());
}

TEST_F(WriteFaultsTest, ADigestThatCanNotBeReadIsNotTakenForAnEmptyOne) {
  Change();
  Close();
  for (const FileOperation operation :
       {FileOperation::Create, FileOperation::Size, FileOperation::Seek, FileOperation::Read}) {
    disk.Inject({.operation = operation, .fileName = "_digest.zri"});
    EXPECT_THROW(Reopen(), Exception);
    // The fault is used up, so this reads the same digest. Finding the change shows that the
    // failed open did not replace it with that of an empty model.
    Reopen();
    EXPECT_TRUE(IsChanged());
    Close();
  }
}

}  // namespace
}  // namespace ZR::Store
