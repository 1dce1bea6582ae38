#include "store/lookup/model_finder.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "store/bundle/bundle_writer.h"
#include "support/faulty_file_system.h"
#include "support/recording_sink.h"
#include "support/temp_folder.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

class ModelFinderTest : public testing::Test {
 protected:
  std::string Find(const std::string& name) {
    const char* const key = finder.FindModel(name);
    return key != nullptr ? key : kNotFound;
  }

  void MakeBundle(const std::string& name, BundleLayout layout) {
    const TempFolder model;
    WriteTextFile(model / "_digest.zri", "digest");
    WriteTextFile(model / "_data.zri", "data");
    disk.CreateDirectories(Path(folder / name).ParentPath());
    CreateBundle(folder / name, {"_digest.zri", "_data.zri"}, model.Root(), layout, disk, nullptr);
  }

  const ModelRegistry::Entry& EntryOf(const std::string& key) { return registry.Entries().at(key); }

  static constexpr const char* kNotFound = "(not found)";
  TempFolder folder;
  FaultyFileSystem disk;
  RecordingSink sink;
  ModelRegistry registry;
  Workspace workspace{disk, &sink};
  std::vector<uint32_t> goneIds;
  ModelFinder finder{registry, workspace, disk, &sink,
                     [this](uint32_t id) { goneIds.push_back(id); }};
};

TEST_F(ModelFinderTest, FindsADirectoryForAsLongAsItHasADigest) {
  WriteTextFile(folder / "m/_digest.zri", "");
  EXPECT_EQ(Find(""), kNotFound);
  EXPECT_EQ(Find("_empty"), "_empty");
  EXPECT_EQ(Find(folder / "m"), folder / "m");
  EXPECT_EQ(Find(folder / "./x/../m.zrz"), folder / "m");
  EXPECT_EQ(Find(folder / "m/"), folder / "m");

  std::filesystem::rename(folder / "m/_digest.zri", folder / "m/_digest.zri_old");
  EXPECT_EQ(Find(folder / "m"), folder / "m");
  EXPECT_EQ(EntryOf(folder / "m").modelId, 1u);

  std::filesystem::remove(folder / "m/_digest.zri_old");
  EXPECT_EQ(Find(folder / "m"), kNotFound);
  EXPECT_THAT(goneIds, ElementsAre(1));
  EXPECT_THAT(registry.Entries(), IsEmpty());
}

TEST_F(ModelFinderTest, SearchesPathsInOrderForADirectoryAndThenForABundle) {
  WriteTextFile(folder / "1/both/_digest.zri", "");
  WriteTextFile(folder / "2/both/_digest.zri", "");
  MakeBundle("1/m.zrz", BundleLayout::Indexed);
  WriteTextFile(folder / "2/m/_digest.zri", "");
  WriteTextFile(folder / "1/packed.zrz", "not a bundle");
  MakeBundle("2/packed.zrz", BundleLayout::Indexed);
  WriteTextFile(folder / "2/.zrz/_digest.zri", "");
  EXPECT_EQ(Find("both"), kNotFound);

  finder.AddSearchPath(folder / "1");
  finder.AddSearchPath(folder / "2");
  EXPECT_EQ(Find("both"), folder / "1/both");
  EXPECT_EQ(Find("m.zrz"), folder / "2/m");
  EXPECT_EQ(Find("packed"), folder / "2/packed");
  EXPECT_EQ(Find(".zrz"), folder / "2/.zrz");
  EXPECT_THAT(sink.Messages(), ElementsAre("File corrupt: " + folder / "1/packed.zrz"));
}

TEST_F(ModelFinderTest, AnIndexedBundleIsRegisteredUnderBothNamesAndStaysPacked) {
  MakeBundle("m.zrz", BundleLayout::Indexed);
  EXPECT_EQ(Find(folder / "m/"), folder / "m");
  EXPECT_EQ(Find(folder / "m"), folder / "m");
  EXPECT_EQ(Find(folder / "m.zrz"), folder / "m");
  for (const char* name : {"m", "m.zrz"}) {
    EXPECT_EQ(EntryOf(folder / name).storedPath, folder / "m.zrz");
    EXPECT_EQ(EntryOf(folder / name).modelId, 1u);
  }
  EXPECT_THAT(folder.Names(), ElementsAre("m.zrz"));
}

TEST_F(ModelFinderTest, AStreamBundleIsUnpackedIntoTheWorkspaceWhichGoesAtTheEnd) {
  MakeBundle("m.zrz", BundleLayout::Stream);
  workspace.Create(folder.Root());
  const std::string directory = workspace.Directory().ToUtf8();
  const std::string unpacked = directory + folder / "m";

  EXPECT_EQ(Find(folder / "m"), folder / "m");
  EXPECT_EQ(EntryOf(folder / "m").storedPath, unpacked);
  EXPECT_EQ(EntryOf(folder / "m").modelId, EntryOf(unpacked).modelId);
  EXPECT_EQ(ReadTextFile(unpacked + "/_data.zri"), "data");

  workspace.Remove();
  EXPECT_THAT(folder.Names(), ElementsAre("m.zrz"));
  EXPECT_THAT(sink.Messages(), ElementsAre("Set workspace directory: " + directory, testing::_,
                                           "Removed workspace: " + directory));
}

TEST_F(ModelFinderTest, AHalfUnpackedBundleIsNeverFound) {
  MakeBundle("m.zrz", BundleLayout::Stream);
  // The disk goes for good at each operation in turn, so that nothing can be cleaned up either.
  for (size_t nth = 1;; ++nth) {
    disk.Reset();
    disk.Inject({.nth = nth, .fromThenOn = true});
    const std::string found = Find(folder / "m");
    if (disk.FailureCount() == 0) {
      EXPECT_EQ(found, folder / "m");
      break;
    }
    ASSERT_EQ(found, kNotFound) << nth;
    ASSERT_EQ(Find(folder / "m"), kNotFound) << nth;
  }
  EXPECT_EQ(ReadTextFile(folder / "m/_digest.zri"), "digest");
  EXPECT_EQ(ReadTextFile(folder / "m/_data.zri"), "data");
}

TEST_F(ModelFinderTest, TheWorkspaceIsSetOnceInADirectoryThatExists) {
  const auto create = [&](const std::string& path) {
    return ThrownText([&] { workspace.Create(path); });
  };
  WriteTextFile(folder / "file", "");
  EXPECT_EQ(create(folder / "missing"), "Workspace path must exist: " + folder / "missing");
  EXPECT_EQ(create(folder / "file"), "Workspace path must be a directory: " + folder / "file");
  disk.Inject({.operation = FileOperation::Create});
  EXPECT_EQ(create(folder.Root()), "Failed to create workspace: " + folder.Root());
  EXPECT_THAT(sink.Messages(), IsEmpty());

  EXPECT_EQ(create(folder.Root()), kNothingThrown);
  const Path first = workspace.Directory();
  EXPECT_EQ(create(folder.Root()), "Workspace path may only be set once.");
  EXPECT_EQ(workspace.Directory(), first);
}

TEST_F(ModelFinderTest, NoNameLeadsOutOfTheWorkspace) {
  std::filesystem::create_directory_symlink(folder.Root(), folder / "link");
  workspace.Create(folder.Root());
  std::string name = folder / "link";
  for (int level = 0; level < 40; ++level) name += "/..";
  EXPECT_TRUE(workspace.Directory().IsPrefixOf(
      workspace.PlaceFor(name + "/m").Native().lexically_normal().native()));
}

}  // namespace
}  // namespace ZR::Store
