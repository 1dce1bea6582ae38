/*
 * Opens, closes and reopens models through a cache and checks which model comes back, what it
 * holds and what is reported. The fixture hands each test a new model that is already open for
 * writing in its directory. Handles share one open model, which closes with the last of them, so
 * many tests drop or reassign handles before they look at the files or open the directory again.
 */
#include <filesystem>

#include "base/scope_exit.h"
#include "store/bundle/bundle_writer.h"
#include "store/cache_impl.h"
#include "store/files/open_files.h"
#include "store/payload/model_files.h"
#include "support/model_fixture.h"
#include "support/packed.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::MatchesRegex;

using CacheTest = ModelFixture;

TEST_F(CacheTest, TellsOfAModelsLife) {
  Reopen();
  Close();
  cache = {};
  // The first three messages come from the creation of the model by the fixture. The second
  // closing has no "Write digest" message, as nothing was changed after the reopening.
  EXPECT_THAT(sink.Messages(),
              ElementsAre("Created model directory: " + directory, "Opened model: " + directory,
                          MatchesRegex("read digest ms: [0-9]+"),
                          MatchesRegex("Write digest: [0-9]+ ms\\."),
                          "Closing model directory: " + directory, "Opened model: " + directory,
                          MatchesRegex("read 0 stream mesh tocs in [0-9]+ ms\\."),
                          MatchesRegex("read 0 stream image tocs in [0-9]+ ms\\."),
                          MatchesRegex("read digest ms: [0-9]+"),
                          "Closing model directory: " + directory, "Closing cache: (5, 2)"));
}

TEST_F(CacheTest, AModelClosesWithTheLastHandleOfItsCallers) {
  EXPECT_EQ(model.GetName(), "model");
  EXPECT_EQ(model.GetDirectory(), directory);
  // The model is open already, so the same one comes back and the request for read only has no
  // effect: the insertion through second still works.
  Model second = cache.CreateModel(folder / "./model", /*readOnly=*/true);
  EXPECT_EQ(second, model);

  Close();
  EXPECT_FALSE(model);
  second.InsertMatrix({});
  EXPECT_GT(OpenFileCount(), 0);
  second = cache.Impl().EmptyModel();
  EXPECT_EQ(OpenFileCount(), 0);

  Reopen();
  // A new model starts with one matrix, so 2 means that the inserted one was saved.
  EXPECT_EQ(Tables().matrices.size(), 2);
}

TEST_F(CacheTest, AModelMayOutliveItsCache) {
  cache = {};
  EXPECT_EQ(ThrownText([&] { cache.CloseModel(model); }), "Used an invalid Cache");
  Model copy = model;
  model = {};
  copy.InsertKeyedData(4, "late", 0);
  // The last handle has to go before another cache opens the directory, as it could not open files
  // that are still held for writing.
  copy = {};
  EXPECT_EQ(Cache::Create().CreateModel(directory).Impl().Tables().keyedData.size(), 2);
}

TEST_F(CacheTest, AClosedModelIsReopenedByItsIdReadOnlyAndQuietly) {
  const uint32_t id = model.Impl().Id();
  EXPECT_EQ(cache.Impl().GetModel(id), model);
  Close();

  const size_t messages = sink.Messages().size();
  EXPECT_TRUE(cache.Impl().GetModel(id).Impl().IsReadOnly());
  EXPECT_EQ(cache.Impl().GetModel(id).Impl().Id(), id);
  EXPECT_EQ(sink.Messages().size(), messages);

  EXPECT_FALSE(cache.Impl().GetModel(id + 1));
  // This works because no handle is held at this point: an open model would be found by its id, as
  // at the start of the test, and not reopened.
  std::filesystem::remove(PathOf("_digest.zri"));
  EXPECT_FALSE(cache.Impl().GetModel(id));
}

TEST_F(CacheTest, TheEmptyModelIsAlwaysThere) {
  EXPECT_EQ(cache.FindModelId("_empty", "/anywhere"), 1);
  EXPECT_EQ(cache.FindModelId("", "/anywhere"), kNoModelId);
  EXPECT_EQ(cache.FindModelId(directory, directory), kNoModelId);

  model = cache.CreateModel("_empty");
  EXPECT_EQ(model, cache.Impl().GetModel(1));
  EXPECT_EQ(model.GetName(), "_empty");
  EXPECT_TRUE(model.Impl().IsReadOnly());
  EXPECT_EQ(Tables().GetMatrix(kIdentityMatrix), kIdentity3x4);
  EXPECT_EQ(model.GetUnitScale(), 0);
}

TEST_F(CacheTest, ARelativeNameMeansTheCurrentDirectory) {
  // The current directory belongs to the whole process, so it is saved before the change and
  // restored when the test ends.
  const ScopeExit goBack(
      [before = std::filesystem::current_path()] { std::filesystem::current_path(before); });
  std::filesystem::current_path(folder.Root());
  EXPECT_EQ(cache.CreateModel("model"), model);
  // The handle is dropped at once, but the directory stays and serves as the workspace below.
  EXPECT_EQ(cache.CreateModel("größe").GetDirectory(), folder / "größe");
  EXPECT_EQ(ThrownText([&] { cache.CreateModel(""); }),
            "Creating model requires parent path exist: ");

  std::filesystem::current_path(directory);
  cache.SetWorkspaceDirectory("../größe");
  EXPECT_THAT(sink.Messages().back(),
              testing::StartsWith("Set workspace directory: " + folder / "größe/"));
}

TEST_F(CacheTest, ADirectoryIsOneModelHoweverItIsSpelt) {
  const std::string spellings[] = {directory + "/", directory + "/.", directory + "/./"};
  for (const std::string& spelling : spellings) EXPECT_EQ(cache.CreateModel(spelling), model);

  const MatrixKey key = model.InsertMatrix({2});
  for (const std::string& spelling : spellings) {
    // Closing first makes the spelling itself open the directory; with the model still open it
    // would just find that model, as in the loop above.
    Close();
    model = cache.CreateModel(spelling);
    EXPECT_EQ(model.GetName(), "model");
    EXPECT_EQ(model.GetDirectory(), directory);
    EXPECT_EQ(cache.CreateModel(directory), model);
    EXPECT_EQ(Tables().GetMatrix(key)[0], 2);
  }

  std::filesystem::create_directory(folder / "fresh");
  const Model fresh = cache.CreateModel(folder / "fresh/");
  EXPECT_EQ(fresh.GetName(), "fresh");
  EXPECT_EQ(cache.CreateModel(folder / "fresh"), fresh);
}

TEST_F(CacheTest, AModelThatFailsToOpenWritesNoDigest) {
  const MatrixKey key = model.InsertMatrix({2});
  const Bytes digest = ReadFile(PathOf("_digest.zri"));
  Cache other = Cache::Create(nullptr, &disk);
  // The first cache still holds the files for writing, so the second cannot open them. Its failed
  // attempt must leave the digest as it was.
  EXPECT_EQ(ThrownText([&] { other.CreateModel(directory); }),
            "Unable to open file: " + PathOf("_meshes.zri"));
  EXPECT_EQ(ReadFile(PathOf("_digest.zri")), digest);

  Reopen();
  EXPECT_EQ(Tables().GetMatrix(key)[0], 2);
}

TEST_F(CacheTest, SaysWhyAModelCanNotBeHad) {
  const auto failure = [&](const char* name, bool readOnly) {
    return ThrownText([&] { cache.CreateModel(folder / name, readOnly); });
  };
  EXPECT_EQ(failure("a/b", true), "Creating model requires parent path exist: " + folder / "a");
  // With the slash at its end, the parent path of "a/" is "a" itself, which does not exist. The
  // same spelling works for a directory that does.
  EXPECT_EQ(failure("a/", false), "Creating model requires parent path exist: " + folder / "a");
  EXPECT_EQ(failure("a", true), "Creating model attempted with read only: " + folder / "a");
  WriteTextFile(folder / "file", "");
  EXPECT_EQ(failure("file", false), "Could not create: " + folder / "file");
  WriteFile(folder / "bad.zrz", Bytes{86, 0, 0, 0, 3, 0, 0, 0, 9, 9, 9, 9});
  // No directory called bad exists, so the name leads to bad.zrz.
  EXPECT_EQ(failure("bad", true), "Unable to open model (.zrz bundle): " + folder / "bad.zrz");
}

TEST_F(CacheTest, ANewModelTakesNoBundleThatLiesBesideItsDirectory) {
  // As somebody else could put them beside a directory that is yet to be made: an indexed bundle of
  // no files, and a stream bundle of a model that holds a second matrix.
  const Bytes indexed = Packed(int{'V'}, 3, int{'T'});
  WriteFile(folder / "indexed.zrz", indexed);
  model.InsertMatrix({2});
  // The model has to be closed before it is packed, so that its files hold the second matrix.
  Close();
  CreateBundle(folder / "unpacked.zrz", ListModelFiles(true, true), directory, BundleLayout::Stream,
               disk, nullptr);
  const TempFolder workspace;

  // Where the name is looked up, the bundle is taken for the model.
  Cache looking = Cache::Create(nullptr, &disk);
  looking.SetWorkspaceDirectory(workspace.Root());
  // A model is opened for writing by default, which an indexed bundle does not allow; the stream
  // bundle below opens that way.
  EXPECT_EQ(ThrownText([&] { looking.CreateModel(folder / "indexed"); }),
            "Opening a .zrz bundle requires read only: " + folder / "indexed.zrz");
  EXPECT_EQ(looking.CreateModel(folder / "unpacked").Impl().Tables().matrices.size(), 2);

  cache.SetWorkspaceDirectory(workspace.Root());
  for (const char* name : {"indexed", "unpacked"}) {
    SCOPED_TRACE(name);
    const std::string fresh = folder / name;
    std::filesystem::create_directory(fresh);
    model = cache.CreateNewModel(fresh);
    EXPECT_EQ(model.GetDirectory(), fresh);
    EXPECT_FALSE(model.Impl().IsReadOnly());
    // One matrix is what a new model has; 2 would mean that the contents of the bundle had been
    // taken.
    EXPECT_EQ(Tables().matrices.size(), 1);
    EXPECT_THAT(sink.Messages(), Contains("Created model directory: " + fresh));
  }
  EXPECT_EQ(ReadFile(folder / "indexed.zrz"), indexed);
}

TEST_F(CacheTest, ABoundingTreeThatIsNoFileIsPassedOver) {
  const std::string path = PathOf("_stream_bounding.zrd");
  disk.CreateDirectory(path);
  // A directory in the place of the tree must not stop the model from opening; it is reported and
  // counts as no tree.
  Reopen();
  EXPECT_FALSE(model.Impl().HasStoredBoundingTree());
  EXPECT_THAT(sink.Messages(), Contains("Invalid bounding tree file found: " + path));
}

}  // namespace
}  // namespace ZR::Store
