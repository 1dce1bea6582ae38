#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "zr/store/file_system.h"

namespace ZR::Store {
namespace {

namespace fs = std::filesystem;

using namespace Testing;
using testing::ElementsAre;

class HeldFolderTest : public testing::Test {
 protected:
  TempFolder folder;
  FileSystem& disk = FileSystem::Default();
};

// Makes, opens, looks at, renames and removes files through the paths below `held`, and leaves
// "kept" there with "text" in it.
void WorkIn(FileSystem& disk, const Path& held, const Path& other) {
  const FileHandle made = disk.NewFile(held / "made");
  ASSERT_EQ(made->CreateNew(), FileState::OpenForWrite);
  ASSERT_EQ(made->Write("text", 4), 4u);
  made->Close();
  EXPECT_TRUE(disk.IsRegularFile(held / "made"));
  EXPECT_EQ(disk.Inspect(held / "made").kind, FileKind::Regular);
  EXPECT_TRUE(disk.MayWrite(held / "made"));
  EXPECT_TRUE(disk.Exists(held));
  EXPECT_TRUE(disk.CreateDirectory(held / "sub"));
  EXPECT_TRUE(disk.CreateDirectories(held / "sub/a/b"));
  EXPECT_TRUE(disk.Rename(held / "made", other / "moved"));
  EXPECT_TRUE(disk.Rename(other / "moved", held / "kept"));
  EXPECT_TRUE(disk.RemoveAll(held / "sub"));
  const FileHandle read = disk.NewFile(held / "kept");
  ASSERT_EQ(read->OpenForRead(false), FileState::OpenForRead);
  char text[4] = {};
  EXPECT_EQ(read->Read(text, 4), 4u);
  EXPECT_EQ(std::string(text, 4), "text");
  std::vector<Path> names;
  EXPECT_TRUE(disk.List(held, names));
  EXPECT_THAT(names, ElementsAre(held / "kept"));
  EXPECT_FALSE(disk.IsEmpty(held));
  EXPECT_TRUE(disk.SyncDirectory(held));
}

TEST_F(HeldFolderTest, AFolderMovedAsideIsStillTheOneThatItsPathReaches) {
  fs::create_directory(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  const FolderHandle work = disk.CreatePrivateFolder(*out, "work");
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->GetPath(), folder / "out/work");
  EXPECT_EQ(work->Status().permissions, 0700u);

  fs::rename(folder / "out/work", folder / "out/aside-work");
  fs::create_directory(folder / "out/work");
  fs::rename(folder / "out", folder / "aside-out");
  fs::create_directory(folder / "out");
  fs::create_directory(folder / "out/work");

  WorkIn(disk, work->GetPath(), out->GetPath());
  EXPECT_THAT(folder.Names("aside-out/aside-work"), ElementsAre("kept"));
  EXPECT_THAT(folder.Names("out/work"), ElementsAre());
  EXPECT_THAT(folder.Names("out"), ElementsAre("work"));
  EXPECT_THAT(folder.Names("aside-out"), testing::UnorderedElementsAre("aside-work", "work"));
}

}  // namespace
}  // namespace ZR::Store
