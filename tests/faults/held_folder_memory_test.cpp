// A folder that can't be held for want of memory leaves no descriptor open, and no folder made; and
// while none is held, paths are reached without allocating.

#include <gmock/gmock.h>

#include <filesystem>
#include <new>

#include "allocation_fault.h"
#include "process.h"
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

// Nor does a private folder, which is not left behind either.
TEST(HeldFolderMemory, APrivateFolderThatCanNotBeHeldLeavesNoDescriptorOpenAndIsNotLeft) {
  const TempFolder folder;
  FileSystem& disk = FileSystem::Default();
  const FolderHandle out = disk.OpenFolder(folder.Root());
  ASSERT_NE(out, nullptr);
  const Path name = "a-folder-with-a-long-name";
  Sweep(1, [&](size_t nth) {
    const size_t descriptors = DescriptorCount();
    bool held = false;
    {
      const AllocationFault fault(nth, /*fromThenOn=*/false);
      try {
        std::error_code error;
        held = disk.CreatePrivateFolder(*out, name, error) != nullptr;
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
