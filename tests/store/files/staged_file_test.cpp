#include "store/files/staged_file.h"

#include <gmock/gmock.h>

#include "support/temp_folder.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::UnorderedElementsAre;

// The default file system, on which somebody has put a file of their own at the first name of a
// file in the making that it is asked about, just before it is asked.
class HeldNameFileSystem final : public FileSystem {
 public:
  const Path& HeldName() const { return held_; }

  FileHandle NewFile(const Path& path) override { return disk_.NewFile(Hold(path)); }
  FileHandle NewEmptyFile() override { return disk_.NewEmptyFile(); }
  Path Normalize(const Path& path) override { return disk_.Normalize(path); }
  bool Exists(const Path& path) override { return disk_.Exists(Hold(path)); }
  bool IsDirectory(const Path& path) override { return disk_.IsDirectory(path); }
  bool IsRegularFile(const Path& path) override { return disk_.IsRegularFile(path); }
  bool IsSymlink(const Path& path) override { return disk_.IsSymlink(path); }
  bool IsEmpty(const Path& directory) override { return disk_.IsEmpty(directory); }
  bool List(const Path& directory, std::vector<Path>& entries) override {
    return disk_.List(directory, entries);
  }
  bool RemoveAll(const Path& path) override { return disk_.RemoveAll(path); }
  bool Remove(const Path& path) override { return disk_.Remove(path); }
  bool Rename(const Path& from, const Path& to) override { return disk_.Rename(from, to); }
  bool CreateDirectory(const Path& path) override { return disk_.CreateDirectory(path); }
  bool CreateDirectories(const Path& path) override { return disk_.CreateDirectories(path); }

 private:
  const Path& Hold(const Path& path) {
    if (held_.IsEmpty() && path.ExtensionUtf8() == ".writing") {
      held_ = path;
      WriteTextFile(path.ToUtf8(), "theirs");
    }
    return path;
  }

  FileSystem& disk_ = FileSystem::Default();
  Path held_;
};

TEST(StagedFile, LeavesAFileThatHoldsItsNameAlone) {
  const TempFolder folder;
  const std::string target = folder / "target";
  WriteTextFile(target, "old");
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed);
    HeldNameFileSystem disk;
    {
      StagedFile staged(disk, target);
      const FileHandle file = disk.NewFile(staged.GetPath());
      ASSERT_EQ(file->OpenForWrite(/*create=*/true, /*truncate=*/true), FileState::OpenForWrite);
      ASSERT_EQ(file->Write("new", 3), 3u);
      ASSERT_TRUE(file->Close());
      if (committed) {
        ASSERT_TRUE(staged.Commit());
      }
    }
    EXPECT_EQ(ReadTextFile(target), committed ? "new" : "old");
    EXPECT_EQ(ReadTextFile(disk.HeldName().ToUtf8()), "theirs");
    EXPECT_THAT(folder.Names(), UnorderedElementsAre("target", disk.HeldName().FilenameUtf8()));
    disk.Remove(disk.HeldName());
  }
}

}  // namespace
}  // namespace ZR::Store
