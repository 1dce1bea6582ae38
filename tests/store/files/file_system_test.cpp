/*
 * Runs the default FileSystem against real files in a temporary folder, along with the removal of
 * a whole model and the texts used as ids and time stamps. A recurring rule is that something
 * missing or already done gives false, while a real failure throws FileSystemError.
 */
#include "zr/store/file_system.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "store/files/model_file_names.h"
#include "store/files/unique_id.h"
#include "support/temp_folder.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::ElementsAre;

// Each test gets its own folder, whereas the FileSystem is one shared object.
class FileSystemTest : public testing::Test {
 protected:
  TempFolder folder;
  FileSystem& disk = FileSystem::Default();
};

TEST_F(FileSystemTest, TellsKindsOfPathApart) {
  WriteTextFile(folder / "directory/file", "x");
  std::filesystem::create_directory_symlink(folder / "directory", folder / "link");
  std::filesystem::create_symlink(folder / "missing", folder / "dangling");
  // Apart from IsSymlink, the queries follow links. A dangling link therefore does not exist but
  // is still a link. In the last case a regular file stands where a directory is needed, which
  // must give false and not an error.
  const struct {
    const char* name;
    bool exists, directory, file, link;
  } cases[] = {
      {"directory", true, true, false, false}, {"directory/file", true, false, true, false},
      {"link", true, true, false, true},       {"dangling", false, false, false, true},
      {"missing", false, false, false, false}, {"link/file/x", false, false, false, false}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.name);
    const Path path = folder / expected.name;
    EXPECT_EQ(disk.Exists(path), expected.exists);
    EXPECT_EQ(disk.IsDirectory(path), expected.directory);
    EXPECT_EQ(disk.IsRegularFile(path), expected.file);
    EXPECT_EQ(disk.IsSymlink(path), expected.link);
  }
}

TEST_F(FileSystemTest, ErrorsNameTheOperationAndThePath) {
  WriteTextFile(folder / "full/file", "x");
  EXPECT_EQ(ThrownText<FileSystemError>([&] { disk.Remove(folder / "full"); }),
            "remove: Directory not empty: \"" + folder / "full" + "\"");
  EXPECT_THROW(disk.IsEmpty(folder / "full/file"), FileSystemError);

  // A link to itself can't be resolved. Unlike a missing path this is an error, so Exists throws.
  std::filesystem::create_symlink(folder / "loop", folder / "loop");
  EXPECT_THAT(ThrownText<FileSystemError>([&] { disk.Exists(folder / "loop"); }),
              testing::StartsWith("exists: "));
}

TEST_F(FileSystemTest, CreatesListsRenamesAndRemoves) {
  // CreateDirectory does not create the missing parent.
  EXPECT_FALSE(disk.CreateDirectory(folder / "a/b"));
  EXPECT_TRUE(disk.CreateDirectories(folder / "a/b/c"));
  EXPECT_FALSE(disk.CreateDirectories(folder / "a/b/c"));
  EXPECT_FALSE(disk.CreateDirectory(folder / "a"));
  EXPECT_TRUE(disk.IsEmpty(folder / "a/b/c"));
  EXPECT_FALSE(disk.IsEmpty(folder / "a"));

  WriteTextFile(folder / "new", "new");
  WriteTextFile(folder / "a/old", "old");
  // Renaming replaces an existing target; the second call finds no source and returns false.
  EXPECT_TRUE(disk.Rename(folder / "new", folder / "a/old"));
  EXPECT_FALSE(disk.Rename(folder / "new", folder / "a/old"));
  EXPECT_EQ(ReadTextFile(folder / "a/old"), "new");

  // List appends direct children only and leaves the vector alone when the directory is missing.
  std::vector<Path> entries = {"kept"};
  EXPECT_TRUE(disk.List(folder / "a", entries));
  EXPECT_FALSE(disk.List(folder / "missing", entries));
  EXPECT_THAT(entries, testing::UnorderedElementsAre("kept", folder / "a/b", folder / "a/old"));

  EXPECT_TRUE(disk.Remove(folder / "a/old"));
  EXPECT_FALSE(disk.Remove(folder / "a/old"));
}

TEST_F(FileSystemTest, RemoveAllDoesNotFollowLinks) {
  WriteTextFile(folder / "tree/a/file", "x");
  WriteTextFile(folder / "other/precious", "x");
  // The link inside the tree must be removed as a link, with its target's contents untouched.
  std::filesystem::create_directory_symlink(folder / "other", folder / "tree/link");
  EXPECT_TRUE(disk.RemoveAll(folder / "tree"));
  EXPECT_FALSE(disk.RemoveAll(folder / "tree"));
  EXPECT_THAT(folder.Names(), ElementsAre("other"));
  EXPECT_THAT(folder.Names("other"), ElementsAre("precious"));
}

TEST_F(FileSystemTest, NormalizesExceptAcrossALinkedDirectory) {
  const char* cases[][2] = {{"/no/./b/../c", "/no/c"}, {"../x", "x"}, {"/../x", "/x"}};
  for (const auto& [text, normal] : cases) EXPECT_EQ(disk.Normalize(text).ToUtf8(), normal);

  disk.CreateDirectories(folder / "far/away");
  std::filesystem::create_directory_symlink(folder / "far/away", folder / "link");
  // Taken as text, link/../.. would lead to the parent of the test folder. Followed on disk, the
  // link leads to far/away, and two steps up from there is the test folder itself. Since
  // shortening would name another file, the path stays as it is.
  EXPECT_EQ(disk.Normalize(folder / "link/../../y").ToUtf8(), folder / "link/../../y");
}

TEST_F(FileSystemTest, RemovesAModelAndNothingElse) {
  for (const std::string model : {"plain/", "shared/"}) {
    for (const char* name : kModelFileNames) WriteTextFile(folder / (model + name), "x");
    WriteTextFile(folder / (model + "_digest.zri_old"), "x");
  }
  WriteTextFile(folder / "shared/notes.txt", "x");
  WriteTextFile(folder / "m.zrz", "x");

  // A directory goes only if nothing else is left in it, and m.zrz shows that a model may also be
  // a single file. The second call returns false even for "shared", which still exists but no
  // longer holds any model files.
  for (const char* name : {"plain", "shared", "m.zrz"}) {
    EXPECT_TRUE(RemoveModelDirectory(disk, folder / name));
    EXPECT_FALSE(RemoveModelDirectory(disk, folder / name));
  }
  EXPECT_THAT(folder.Names(), ElementsAre("shared"));
  EXPECT_THAT(folder.Names("shared"), ElementsAre("notes.txt"));
}

TEST(UniqueId, HasItsFormAndChangesWithinASecond) {
  // The two ids are made right after each other, so a clock that counts whole seconds would not be
  // enough to tell them apart.
  for (const auto make : {UniqueIdText, RandomIdText}) {
    const std::string id = make();
    EXPECT_THAT(id, testing::MatchesRegex("([0-9A-F]{4}-){3}[0-9A-F]{4}"));
    EXPECT_NE(make(), id);
  }
  // The space at the end belongs to the time stamp.
  EXPECT_THAT(LocalTimeStamp(),
              testing::MatchesRegex("[0-9]{4}(-[0-9]{2}){2} [0-9]{2}(:[0-9]{2}){2} "));
}

}  // namespace
}  // namespace ZR::Store
