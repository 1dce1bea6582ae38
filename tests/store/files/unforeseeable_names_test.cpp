// The names that the store makes beside a user's file, in a folder where other users make names
// too.

#include <gmock/gmock.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>

#include "store/bundle/bundle_reader.h"
#include "store/bundle/bundle_writer.h"
#include "store/files/staged_file.h"
#include "store/files/unique_id.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace ZR::Store {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

// Whether `work` returned true, run as `user` in a child that is the first process of a new process
// id namespace, and so has the id 1.
bool AsFirstProcessOfANamespace(uint32_t user, const std::function<bool()>& work) {
  const auto first = [&] { return unshare(CLONE_NEWPID) == 0 && AsUser(user, work); };
  return WaitFor(StartChild(first)) == 0;
}

bool CanMakeProcessIdNamespaces() {
  return WaitFor(StartChild([] { return unshare(CLONE_NEWPID) == 0; })) == 0;
}

// Another user can start a process with the victim's process id, as often as it takes, and run it
// in the same second. The names that it makes must not be the ones that the victim will try.
TEST(UnforeseeableNames, AnotherUsersProcessWithTheSameIdInTheSameSecondHoldsNoneOfThem) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two users";
  if (!CanMakeProcessIdNamespaces()) GTEST_SKIP() << "this system makes no process id namespace";
  // As many as the store tries.
  constexpr int kPlanted = 100;
  const struct {
    const char* suffix;
    std::function<bool(const TempFolder& shared)> make;
  } cases[] = {
      {".writing",
       [](const TempFolder& shared) {
         StagedFile staged(FileSystem::Default(), shared / "model.zrs");
         File* const file = staged.Create();
         return file != nullptr && file->Write("new", 3) == 3 && staged.Close() &&
                staged.Commit() && ReadTextFile(shared / "model.zrs") == "new";
       }},
      {".unpacking",
       [](const TempFolder& shared) {
         ExtractBundle(shared / "model", shared / "model.zrz", FileSystem::Default(), nullptr);
         return ReadTextFile(shared / "model/a") == "new";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 5) << "no try fell within one second";
      // A folder that anyone may write, as the system's temporary folder.
      const TempFolder shared;
      fs::permissions(shared.Root(), fs::perms::all | fs::perms::sticky_bit);
      WriteTextFile(shared / "packed/a", "new");
      CreateBundle(shared / "model.zrz", {"a"}, shared / "packed", BundleLayout::Stream,
                   FileSystem::Default(), nullptr);

      const std::time_t start = std::time(nullptr);
      const bool planted = AsFirstProcessOfANamespace(kOtherUser, [&] {
        for (int n = 0; n < kPlanted; ++n) {
          if (mkdir((shared / (UniqueIdText() + c.suffix)).c_str(), 0777) != 0) return false;
        }
        return getpid() == 1;
      });
      const bool made = AsFirstProcessOfANamespace(kSecondUser, [&] {
        try {
          return getpid() == 1 && c.make(shared);
        } catch (const std::exception&) {
          return false;
        }
      });
      if (std::time(nullptr) != start) continue;

      EXPECT_TRUE(planted);
      EXPECT_TRUE(made);
      int left = 0;
      for (const fs::directory_entry& entry : fs::directory_iterator(shared.Root())) {
        if (entry.path().extension() != c.suffix) continue;
        ++left;
        EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
      }
      EXPECT_EQ(left, kPlanted) << "the other user's folders are as they were, and no more";
      break;
    }
  }
}

}  // namespace
}  // namespace ZR::Store
