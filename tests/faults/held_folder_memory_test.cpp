// A folder that can't be held for want of memory leaves no descriptor open, and no folder made; and
// while none is held, paths are reached without allocating.

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <new>

#include "allocation_fault.h"
#include "process.h"
#include "store/files/held_folders.h"
#include "support/temp_folder.h"
#include "sweep.h"
#include "zr/store/file_system.h"

namespace ZR::Testing {
namespace {

using namespace Store;

TEST(HeldFolderMemory, AFolderThatCanNotBeHeldLeavesNoDescriptorOpen) {
  const TempFolder folder;
  // Names too long to be kept without allocating.
  const std::string below = "link/a-folder-with-a-long-name";
  std::filesystem::create_directories(folder / "out/a-folder-with-a-long-name");
  std::filesystem::create_directory_symlink("out", folder / "link");
  FileSystem& disk = FileSystem::Default();
  const auto sweep = [&](const Path& path) {
    Sweep(1, [&](size_t nth) {
      const size_t descriptors = DescriptorCount();
      bool held = false;
      {
        const AllocationFault fault(nth, /*fromThenOn=*/false);
        try {
          held = disk.OpenFolder(path) != nullptr;
        } catch (const std::bad_alloc&) {
        }
      }
      const bool struck = AllocationFault::Struck();
      EXPECT_EQ(DescriptorCount(), descriptors);
      EXPECT_TRUE(held || struck);
      if (!struck) return Outcome::NotReached;
      return held ? Outcome::Survived : Outcome::Failed;
    });
  };

  // Reached from the root, and then from a folder that is held, both through a link.
  sweep(folder / below);
  const FolderHandle top = disk.OpenFolder(folder.Root());
  ASSERT_NE(top, nullptr);
  sweep(folder / below);
}

// A volume that gives every file and folder the user and the mode 0777, and takes no change of
// mode, as some shared drives do: a new folder there is judged by a file made beside it. The
// steps allocate nothing, so that only the folder's own allocations fail.
class EveryonesVolume final : public FolderSteps {
 public:
  int Inspect(int descriptor, const Path& path, struct stat& status) override {
    if (FolderSteps::Inspect(descriptor, path, status) != 0) return -1;
    constexpr mode_t kEveryonesMode = 0777;
    status.st_mode = (status.st_mode & S_IFMT) | kEveryonesMode;
    return 0;
  }
  int SetMode(int, const Path&, mode_t) override { return 0; }
};

// A volume that keeps owners and modes, but makes every folder 0755 whatever is asked, until it is
// given a mode, as a share that forces a mode on folders does: a new folder there is judged by a
// folder made beside it too. The steps allocate nothing.
class OpenFoldersVolume final : public FolderSteps {
 public:
  int Inspect(int descriptor, const Path& path, struct stat& status) override {
    if (FolderSteps::Inspect(descriptor, path, status) != 0) return -1;
    constexpr mode_t kFoldersMode = 0755;
    if (S_ISDIR(status.st_mode) && status.st_ino != givenAMode_) {
      status.st_mode = S_IFDIR | kFoldersMode;
    }
    return 0;
  }
  int SetMode(int descriptor, const Path& path, mode_t mode) override {
    if (FolderSteps::SetMode(descriptor, path, mode) != 0) return -1;
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) givenAMode_ = status.st_ino;
    return 0;
  }
  // Before each new folder, which may have the inode of one that is gone.
  void Forget() { givenAMode_ = 0; }

 private:
  ino_t givenAMode_ = 0;
};

// Nor does a private folder, which is not left behind either: on a volume that keeps owners and
// modes, on one that is asked what it keeps, and on one that makes every folder open.
TEST(HeldFolderMemory, APrivateFolderThatCanNotBeHeldLeavesNoDescriptorOpenAndIsNotLeft) {
  const TempFolder folder;
  FileSystem& disk = FileSystem::Default();
  const FolderHandle out = disk.OpenFolder(folder.Root());
  ASSERT_NE(out, nullptr);
  const Path name = "a-folder-with-a-long-name";
  EveryonesVolume everyones;
  OpenFoldersVolume openFolders;
  for (FolderSteps* const steps : {&FolderSteps::System(), static_cast<FolderSteps*>(&everyones),
                                   static_cast<FolderSteps*>(&openFolders)}) {
    SCOPED_TRACE(steps == &everyones     ? "a volume that keeps no mode"
                 : steps == &openFolders ? "a volume that makes every folder open"
                                         : "the system's");
    Sweep(1, [&](size_t nth) {
      openFolders.Forget();
      const size_t descriptors = DescriptorCount();
      bool held = false;
      {
        const AllocationFault fault(nth, /*fromThenOn=*/false);
        try {
          std::error_code error;
          held = CreateHeldPrivateFolder(*out, name, *steps, error) != nullptr;
        } catch (const std::bad_alloc&) {
        }
      }
      const bool struck = AllocationFault::Struck();
      EXPECT_EQ(DescriptorCount(), descriptors);
      EXPECT_TRUE(held || struck);
      if (!held) {
        EXPECT_THAT(folder.Names(), testing::IsEmpty());
      }
      std::filesystem::remove(folder / name.ToUtf8());
      if (!struck) return Outcome::NotReached;
      return held ? Outcome::Survived : Outcome::Failed;
    });
  }
}

// While no folder is held, a relative path costs what it did: it is not made absolute.
TEST(HeldFolderMemory, ARelativePathIsReachedWithoutAllocatingWhileNoFolderIsHeld) {
  const Path path = "a-relative-path-that-names-nothing";
  FileSystem& disk = FileSystem::Default();
  bool exists = true;
  {
    const AllocationFault fault(1, /*fromThenOn=*/true);
    exists = disk.Exists(path);
  }
  EXPECT_FALSE(exists);
  EXPECT_FALSE(AllocationFault::Struck());
}

}  // namespace
}  // namespace ZR::Testing
