#include "store/files/staged_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "base/scope_exit.h"
#include "store/files/file_errors.h"
#include "support/access_lists.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/temp_folder.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace fs = std::filesystem;

// The two ways in which the system replaces a file: by writing the staged file, or, as the driver
// does with its stream, from a whole file written somewhere else first.
enum class Road { Staged, FromWritten };
constexpr Road kRoads[] = {Road::Staged, Road::FromWritten};

bool Put(FileSystem& disk, const std::string& target, std::string_view text, Road road) {
  StagedFile staged(disk, target);
  if (road == Road::FromWritten) {
    const TempFolder work;
    WriteTextFile(work / "written", text);
    return staged.CommitFrom(work / "written");
  }
  File* const file = staged.Create();
  return file != nullptr && file->Write(text.data(), text.size()) == text.size() &&
         staged.Close() && staged.Commit();
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "no status of " << path;
  return status;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class StagedFileTest : public testing::Test {
 protected:
  const TempFolder folder;
  const std::string target = folder / "model.zrs";
};

TEST_F(StagedFileTest, KeepsThePermissionsOwnerAndGroupOfTheFileThatItReplaces) {
  const struct {
    mode_t permissions;
    std::optional<uid_t> owner;  // and group; the process's own if none
  } cases[] = {{0600}, {0664}, {02750, kOtherUser}};
  for (const Road road : kRoads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.permissions);
      WriteTextFile(target, "old");
      // Only root may give a file away; any other user keeps it.
      const bool given = c.owner && CanActAsOtherUser();
      const uid_t owner = given ? *c.owner : geteuid();
      const gid_t group = given ? *c.owner : getegid();
      ASSERT_EQ(chown(target.c_str(), owner, group), 0);
      ASSERT_EQ(chmod(target.c_str(), c.permissions), 0);
      ASSERT_TRUE(Put(FileSystem::Default(), target, "new", road));
      EXPECT_EQ(ReadTextFile(target), "new");
      const struct stat status = StatusOf(target);
      EXPECT_EQ(status.st_mode, S_IFREG | c.permissions);
      EXPECT_EQ(status.st_uid, owner);
      EXPECT_EQ(status.st_gid, group);
    }
    // A new file is made as any other.
    fs::remove(target);
    ASSERT_TRUE(Put(FileSystem::Default(), target, "new", road));
    EXPECT_EQ(StatusOf(target).st_mode, S_IFREG | (0666 & ~Umask()));
    EXPECT_THAT(folder.Names(), ElementsAre("model.zrs"));
  }
}

// Where the system has one, a folder on another volume than the temporary folder.
std::optional<std::string> FolderOnAnotherVolume(const TempFolder& folder) {
  std::string path = "/dev/shm/prc2zr-XXXXXX";
  if (!fs::is_directory("/dev/shm") || mkdtemp(path.data()) == nullptr) return std::nullopt;
  if (StatusOf(path).st_dev != StatusOf(folder.Root()).st_dev) return path;
  fs::remove(path);
  return std::nullopt;
}

TEST_F(StagedFileTest, ALinkStaysALinkAndTheFileThatItNamesIsReplaced) {
  fs::create_directory(folder / "real");
  const std::string real = folder / "real/model.zrs";
  fs::create_symlink("real/model.zrs", folder / "near");
  fs::create_symlink(folder / "near", folder / "far");
  for (const Road road : kRoads) {
    WriteTextFile(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_TRUE(Put(FileSystem::Default(), folder / "far", "new", road));
    EXPECT_EQ(fs::read_symlink(folder / "far"), folder / "near");
    EXPECT_EQ(fs::read_symlink(folder / "near"), "real/model.zrs");
    EXPECT_EQ(ReadTextFile(real), "new");
    EXPECT_EQ(StatusOf(real).st_mode, S_IFREG | 0600);
    EXPECT_THAT(folder.Names(), ElementsAre("far", "near", "real"));
    EXPECT_THAT(folder.Names("real"), ElementsAre("model.zrs"));
  }

  // A file written elsewhere can't be renamed onto another volume, and is copied beside the file.
  const std::optional<std::string> other = FolderOnAnotherVolume(folder);
  if (!other) GTEST_SKIP() << "no other volume";
  const ScopeExit removeOther([&] { fs::remove_all(*other); });
  WriteTextFile(*other + "/model.zrs", "old");
  fs::create_symlink(*other + "/model.zrs", folder / "away");
  ASSERT_TRUE(Put(FileSystem::Default(), folder / "away", "new", Road::FromWritten));
  EXPECT_TRUE(fs::is_symlink(folder / "away"));
  EXPECT_EQ(ReadTextFile(*other + "/model.zrs"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(*other), {}), 1);
}

TEST_F(StagedFileTest, ADeviceOrAFifoIsWrittenInPlace) {
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ScopeExit closeReader([reader] { close(reader); });
  // Only root may make a device: one that takes what it is given, as the system's null device.
  const std::string null = folder / "null";
  const dev_t nullDevice = makedev(1, 3);
  const bool hasDevice = mknod(null.c_str(), S_IFCHR | 0666, nullDevice) == 0;

  for (const Road road : kRoads) {
    ASSERT_TRUE(Put(FileSystem::Default(), fifo, "new", road));
    EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
    std::string received(4, '\0');
    EXPECT_EQ(read(reader, received.data(), received.size()), 3);
    EXPECT_EQ(received.substr(0, 3), "new");
    if (hasDevice) {
      ASSERT_TRUE(Put(FileSystem::Default(), null, "new", road));
      EXPECT_TRUE(S_ISCHR(StatusOf(null).st_mode));
      EXPECT_EQ(StatusOf(null).st_rdev, nullDevice);
    }
  }
  EXPECT_EQ(folder.Names().size(), hasDevice ? 2u : 1u) << "a file was left beside them";
}

// A folder that kOtherUser may enter, inside `folder`.
std::string OpenFolder(const TempFolder& folder, const char* name, mode_t permissions,
                       uid_t owner) {
  std::string path = folder / name;
  fs::create_directory(path);
  if (chmod(folder.Root().c_str(), 0755) != 0 || chown(path.c_str(), owner, owner) != 0 ||
      chmod(path.c_str(), permissions) != 0) {
    ADD_FAILURE() << "can't open " << path;
  }
  return path;
}

TEST_F(StagedFileTest, ASetIdBitGoesWithAnOwnerOrGroupThatCanNotBeKept) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as a user who may not keep an owner";
  const std::string theirs = OpenFolder(folder, "open", 0777, 0) + "/model.zrs";
  for (const Road road : kRoads) {
    SCOPED_TRACE(static_cast<int>(road));
    WriteTextFile(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 06777), 0);
    EXPECT_TRUE(AsOtherUser([&] { return Put(FileSystem::Default(), theirs, "new", road); }));
    EXPECT_EQ(ReadTextFile(theirs), "new");
    const struct stat status = StatusOf(theirs);
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(status.st_mode, S_IFREG | 0777);
  }
}

TEST_F(StagedFileTest, ATargetThatTheUserMayNotWriteIsRefusedAndStaysAsItWas) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as a user who may not write a file";
  const std::string theirs = OpenFolder(folder, "mine", 0755, kOtherUser) + "/model.zrs";
  WriteTextFile(theirs, "old");
  ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0444), 0);

  EXPECT_TRUE(AsOtherUser([&] {
    StagedFile staged(FileSystem::Default(), theirs);
    const std::string text = ThrownText([&] { CreateOrThrow(staged, theirs, nullptr); });
    return text == "Unable to open file: " + theirs &&
           !Put(FileSystem::Default(), theirs, "new", Road::FromWritten);
  }));
  EXPECT_EQ(ReadTextFile(theirs), "old");
  EXPECT_EQ(StatusOf(theirs).st_mode, S_IFREG | 0444);
  EXPECT_THAT(folder.Names("mine"), ElementsAre("model.zrs"));
}

TEST_F(StagedFileTest, AFolderThatRefusesTheNewNameOrTheRenameHasTheFileWrittenInPlace) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as a user whom a folder refuses";
  // A shared folder, where only its owners may rename over a file, and one closed to others.
  for (const mode_t permissions : {01777, 0755}) {
    SCOPED_TRACE(permissions);
    const std::string shared = OpenFolder(folder, "shared", permissions, 0) + "/model.zrs";
    for (const Road road : kRoads) {
      WriteTextFile(shared, "old");
      ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
      const ino_t file = StatusOf(shared).st_ino;
      EXPECT_TRUE(AsOtherUser([&] { return Put(FileSystem::Default(), shared, "new", road); }));
      EXPECT_EQ(ReadTextFile(shared), "new");
      EXPECT_EQ(StatusOf(shared).st_ino, file);
      EXPECT_EQ(StatusOf(shared).st_uid, 0u);
      EXPECT_THAT(folder.Names("shared"), ElementsAre("model.zrs"));
    }
    fs::remove_all(folder / "shared");
  }
}

TEST_F(StagedFileTest, LeavesAFileOrALinkThatHoldsItsNameAlone) {
  const std::string victim = folder / "victim";
  for (const bool link : {false, true}) {
    for (const bool committed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "link " << link << ", committed " << committed);
      WriteTextFile(target, "old");
      FaultyFileSystem disk;
      Path held;
      // Somebody puts their own at the first name of a staged file, just before it is opened.
      disk.onNewFile = [&](const Path& path) {
        if (!held.IsEmpty() || path.ExtensionUtf8() != ".writing") return;
        held = path;
        link ? fs::create_symlink(victim, path.Native()) : WriteTextFile(path.ToUtf8(), "theirs");
      };
      {
        StagedFile staged(disk, target);
        File* const file = staged.Create();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->Write("new", 3), 3u);
        ASSERT_TRUE(staged.Close());
        if (committed) {
          ASSERT_TRUE(staged.Commit());
        }
      }
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(ReadTextFile(target), committed ? "new" : "old");
      EXPECT_FALSE(fs::exists(victim));
      if (link) {
        EXPECT_EQ(fs::read_symlink(held.Native()), victim);
      } else {
        EXPECT_EQ(ReadTextFile(held.ToUtf8()), "theirs");
      }
      EXPECT_THAT(folder.Names(), UnorderedElementsAre("model.zrs", held.FilenameUtf8()));
      fs::remove(held.Native());
    }
  }
}

// Whether `work`, run as `user`, returned true: in this process for root, in a child for anyone
// else.
bool As(uid_t user, const std::function<bool()>& work) {
  return user == 0 ? work() : AsUser(user, work);
}

// What is at a path: a link's text, a file's bytes, or nothing.
std::optional<std::string> WhatIsAt(const std::string& path) {
  if (fs::is_symlink(path)) return "-> " + fs::read_symlink(path).string();
  if (!fs::exists(path)) return std::nullopt;
  return ReadTextFile(path);
}

// A FIFO put where the whole file was written holds no file: it takes no place, and is left as it
// was, its mode too.
TEST_F(StagedFileTest, AFifoAtTheNameOfTheWrittenFileIsNoFileToCommit) {
  const TempFolder work;
  const std::string written = work / "written";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    fs::remove(target);
    if (earlier) {
      WriteTextFile(target, "old");
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    ASSERT_EQ(mkfifo(written.c_str(), 0600), 0);
    ASSERT_EQ(chmod(written.c_str(), 0666), 0);
    EXPECT_FALSE(StagedFile(FileSystem::Default(), target).CommitFrom(written));
    EXPECT_EQ(StatusOf(written).st_mode, S_IFIFO | 0666);
    EXPECT_EQ(WhatIsAt(target), earlier ? std::optional<std::string>("old") : std::nullopt);
    EXPECT_THAT(folder.Names(),
                earlier ? std::vector<std::string>{"model.zrs"} : std::vector<std::string>{});
    fs::remove(written);
  }
}

// Whether the system refuses the target, as its callers tell the user, and a replace fails too.
bool IsRefused(const std::string& target, Road road) {
  StagedFile staged(FileSystem::Default(), target);
  return ThrownText([&] { CreateOrThrow(staged, target, nullptr); }) ==
             "Unable to open file: " + target &&
         !Put(FileSystem::Default(), target, "new", road);
}

// Somebody else (the planter) has put something at the name that the caller's output is to have, in
// a folder that anybody may write, as the system's temporary folder, but whose sticky bit lets only
// the owners of a name take it away.
class SharedFolderTest : public StagedFileTest {
 protected:
  static constexpr uid_t kCaller = kOtherUser;
  static constexpr uid_t kPlanter = kSecondUser;

  void SetUp() override {
    if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two other users";
    home = OpenFolder(folder, "home", 0700, kCaller);
    mine = home + "/.bashrc";
    shared = OpenFolder(folder, "shared", 01777, 0);
  }

  // A file of the caller's, in a folder that only the caller may enter.
  void PlaceMine() const {
    WriteTextFile(mine, "old");
    ASSERT_EQ(chown(mine.c_str(), kCaller, kCaller), 0);
    ASSERT_EQ(chmod(mine.c_str(), 0600), 0);
  }

  std::string home;
  std::string mine;
  std::string shared;
};

TEST_F(SharedFolderTest, ALinkIsFollowedOnlyIfItIsTheCallersOrTheFolderOwners) {
  const std::string rootOnly = folder / "root-only";
  WriteTextFile(rootOnly, "old");
  ASSERT_EQ(chmod(rootOnly.c_str(), 0600), 0);
  // Sticky, and only its group may write it; and a folder that only its owner writes.
  const std::string groupShared = OpenFolder(folder, "group", 01775, 0);
  ASSERT_EQ(chown(groupShared.c_str(), 0, kPlanter), 0);
  const std::string theirs = OpenFolder(folder, "theirs", 0755, kPlanter);

  const struct {
    const std::string& linkFolder;
    uid_t linkOwner;
    uid_t caller;
    std::string named;
    bool followed;
  } cases[] = {
      {shared, kPlanter, kCaller, mine, false},
      {shared, kPlanter, kCaller, home + "/missing", false},
      {shared, kPlanter, 0, rootOnly, false},
      {groupShared, kPlanter, kCaller, mine, false},
      {shared, kCaller, kCaller, mine, true},
      {shared, 0, kCaller, mine, true},  // the folder's owner's
      {theirs, kPlanter, kCaller, mine, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.linkFolder << ": of " << c.linkOwner << " to " << c.named
                                    << " for " << c.caller);
    const std::string link = c.linkFolder + "/model.zrs";
    ASSERT_TRUE(As(c.linkOwner, [&] { return symlink(c.named.c_str(), link.c_str()) == 0; }));
    for (const Road road : kRoads) {
      PlaceMine();
      const std::optional<std::string> before = WhatIsAt(c.named);
      EXPECT_TRUE(As(c.caller, [&] {
        return c.followed ? Put(FileSystem::Default(), link, "new", road) : IsRefused(link, road);
      }));
      EXPECT_EQ(WhatIsAt(c.named), c.followed ? std::optional<std::string>("new") : before);
      EXPECT_EQ(WhatIsAt(link), "-> " + c.named);
      EXPECT_THAT(folder.Names(fs::path(c.linkFolder).filename().string()),
                  ElementsAre("model.zrs"));
      EXPECT_THAT(folder.Names("home"), ElementsAre(".bashrc"));
    }
    fs::remove(link);
  }
}

TEST_F(SharedFolderTest, AFileOfSomebodyElseIsNeitherWrittenNorReplaced) {
  const std::string theirs = shared + "/model.zrs";
  const struct {
    bool fifo;
    uid_t caller;
  } cases[] = {{false, kCaller}, {false, 0}, {true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fifo ? "a FIFO" : "a file") << " for " << c.caller);
    ASSERT_TRUE(AsUser(kPlanter, [&] {
      umask(0);
      if (c.fifo) return mkfifo(theirs.c_str(), 0666) == 0;
      WriteTextFile(theirs, "theirs");
      return chmod(theirs.c_str(), 0666) == 0;
    }));
    const int reader = c.fifo ? open(theirs.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const ScopeExit closeReader([reader] { close(reader); });
    const struct stat before = StatusOf(theirs);
    for (const Road road : kRoads) {
      EXPECT_TRUE(As(c.caller, [&] { return IsRefused(theirs, road); }));
    }
    const struct stat after = StatusOf(theirs);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, kPlanter);
    if (c.fifo) {
      char received = 0;
      EXPECT_LE(read(reader, &received, 1), 0) << "something was written into it";
    } else {
      EXPECT_EQ(ReadTextFile(theirs), "theirs");
    }
    EXPECT_THAT(folder.Names("shared"), ElementsAre("model.zrs"));
    fs::remove(theirs);
  }
}

// The planter has made a name in the shared folder, on the way to the target, a link to a folder of
// their own, which anybody may write and which holds a link to a file of the caller's: the caller's
// .bashrc, or for root, a file that only root may write, in a folder that only root may enter. The
// caller reaches it directly, or through a link of the caller's own, at the target's name or on the
// way to it.
TEST_F(SharedFolderTest, ALinkOfSomebodyElseOnTheWayToTheTargetIsRefused) {
  const std::string rootHome = OpenFolder(folder, "root", 0700, 0);
  const std::string rootOnly = rootHome + "/passwd";
  WriteTextFile(rootOnly, "old");
  ASSERT_EQ(chmod(rootOnly.c_str(), 0644), 0);
  const std::string theirs = OpenFolder(folder, "theirs", 0777, kPlanter);
  const std::string project = shared + "/proj";
  ASSERT_TRUE(AsUser(kPlanter, [&] { return symlink(theirs.c_str(), project.c_str()) == 0; }));

  enum class Way { Directly, ByMyLinkAtTheName, ByMyLinkOnTheWay };
  for (const uid_t caller : {kCaller, uid_t{0}}) {
    const std::string& own = caller == 0 ? rootHome : home;
    const std::string& victim = caller == 0 ? rootOnly : mine;
    ASSERT_TRUE(AsUser(
        kPlanter, [&] { return symlink(victim.c_str(), (theirs + "/out.zrs").c_str()) == 0; }));
    ASSERT_TRUE(As(caller, [&] {
      return symlink((project + "/out.zrs").c_str(), (own + "/link.zrs").c_str()) == 0 &&
             symlink(project.c_str(), (own + "/work").c_str()) == 0;
    }));
    for (const Way way : {Way::Directly, Way::ByMyLinkAtTheName, Way::ByMyLinkOnTheWay}) {
      const std::string target = way == Way::Directly            ? project + "/out.zrs"
                                 : way == Way::ByMyLinkAtTheName ? own + "/link.zrs"
                                                                 : own + "/work/out.zrs";
      for (const Road road : kRoads) {
        SCOPED_TRACE(testing::Message()
                     << target << " for " << caller << ", road " << static_cast<int>(road));
        PlaceMine();
        EXPECT_TRUE(As(caller, [&] { return IsRefused(target, road); }));
        EXPECT_EQ(ReadTextFile(victim), "old");
        EXPECT_EQ(StatusOf(victim).st_mode, S_IFREG | (caller == 0 ? 0644 : 0600));
        EXPECT_THAT(folder.Names("theirs"), ElementsAre("out.zrs"));
        EXPECT_THAT(folder.Names("shared"), ElementsAre("proj"));
      }
    }
    EXPECT_THAT(folder.Names(fs::path(own).filename().string()),
                caller == 0 ? ElementsAre("link.zrs", "passwd", "work")
                            : ElementsAre(".bashrc", "link.zrs", "work"));
    fs::remove(theirs + "/out.zrs");
  }
}

// The planter owns the shared folder, so the caller may write the planter's file in place, and the
// planter may move any name there. In a loop, the planter swaps the output's name between its own
// file and a link, which somebody else has put there, to the caller's file.
TEST_F(SharedFolderTest, ANameSwappedBetweenAFileAndALinkLeavesWhatTheLinkNamesAlone) {
  constexpr int kConversions = 300;
  PlaceMine();
  const std::string theirs = OpenFolder(folder, "theirs", 01777, kPlanter);
  const std::string output = theirs + "/model.zrs";
  const std::string link = theirs + "/link";
  ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
  ASSERT_TRUE(AsUser(kPlanter, [&] {
    WriteTextFile(output, "theirs");
    return chmod(output.c_str(), 0666) == 0;
  }));

  pid_t planter = StartChild([&] {
    if (setgroups(0, nullptr) != 0 || setgid(kPlanter) != 0 || setuid(kPlanter) != 0) return false;
    // Until it is stopped, or for a minute at most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
      for (int swap = 0; swap < 1000; ++swap) {
        if (renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE) != 0) {
          return false;
        }
      }
    }
    return true;
  });
  const auto stop = [&planter] {
    kill(planter, SIGKILL);
    return WaitFor(std::exchange(planter, 0));
  };
  const ScopeExit stopAnyway([&] {
    if (planter != 0) stop();
  });
  // Some conversions see the planter's file, and get past the looks.
  EXPECT_TRUE(AsUser(kCaller, [&] {
    int written = 0;
    for (int conversion = 0; conversion < kConversions; ++conversion) {
      written += Put(FileSystem::Default(), output, "new", kRoads[conversion % 2]);
    }
    return written > 0;
  }));
  EXPECT_TRUE(WIFSIGNALED(stop())) << "the planter stopped swapping";
  EXPECT_EQ(ReadTextFile(mine), "old");
  EXPECT_EQ(StatusOf(mine).st_mode, S_IFREG | 0600);
  EXPECT_THAT(folder.Names("theirs"), ElementsAre("link", "model.zrs"));
  EXPECT_THAT(folder.Names("home"), ElementsAre(".bashrc"));
}

// As one that is mounted at its name.
constexpr FileFault kReplaceIsBusy = {.operation = FileOperation::Rename,
                                      .replaceError = std::errc::device_or_resource_busy};

TEST_F(StagedFileTest, ABusyFileIsWrittenInPlaceAndKeepsItsBytesUntilTheCopyIsReady) {
  // Until the copy is ready to be written, the file keeps what it holds. A step either of the file
  // in place, or of the one that is copied into it.
  constexpr bool kOfTheCopy = true;
  const struct {
    std::optional<FileOperation> failing;
    bool ofTheCopy = false;
  } cases[] = {
      {std::nullopt},                     // it is written
      {FileOperation::Open},              // of the file, in place
      {FileOperation::Size, kOfTheCopy},  // of the copy, before its buffer is made
      {FileOperation::Size},              // of the file, before it is emptied
      {FileOperation::Write},             // the emptying
  };
  FaultyFileSystem disk;
  for (const Road road : kRoads) {
    for (const auto& [failing, ofTheCopy] : cases) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(road) << " " << (failing ? static_cast<int>(*failing) : -1)
                   << " " << ofTheCopy);
      WriteTextFile(target, "old");
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
      const ino_t file = StatusOf(target).st_ino;
      disk.Reset();
      disk.Inject(kReplaceIsBusy);
      if (failing && !ofTheCopy) disk.Inject({.operation = failing, .fileName = "model.zrs"});
      // The file to copy is the first that is made.
      disk.onNewFile = [&, copy = ofTheCopy](const Path& path) mutable {
        if (!std::exchange(copy, false)) return;
        disk.Inject({.operation = failing, .fileName = path.FilenameUtf8()});
      };
      EXPECT_EQ(Put(disk, target, "new", road), !failing);
      EXPECT_EQ(ReadTextFile(target), failing ? "old" : "new");
      EXPECT_EQ(StatusOf(target).st_ino, file);
      EXPECT_EQ(StatusOf(target).st_mode, S_IFREG | 0640);
      EXPECT_THAT(folder.Names(), ElementsAre("model.zrs"));
    }
  }
}

TEST_F(StagedFileTest, AFileWrittenInPlaceIsTheOneThatWasLookedAt) {
  const std::string other = folder / "other";
  const std::string swapped = folder / "swapped";
  FaultyFileSystem disk;
  for (const Road road : kRoads) {
    // What takes the name between the look and the writing in place: a link to another file, or
    // another name of it.
    for (const bool hardLink : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(road) << " " << hardLink);
      WriteTextFile(target, "old");
      WriteTextFile(other, "other");
      hardLink ? fs::create_hard_link(other, swapped) : fs::create_symlink(other, swapped);
      disk.Reset();
      disk.Inject(kReplaceIsBusy);
      disk.onNewFile = [&, done = false](const Path& path) mutable {
        if (path.ToUtf8() != target || std::exchange(done, true)) return;
        fs::rename(swapped, target);
      };
      EXPECT_FALSE(Put(disk, target, "new", road));
      EXPECT_EQ(ReadTextFile(other), "other");
      EXPECT_THAT(folder.Names(), UnorderedElementsAre("model.zrs", "other"));
      fs::remove(target);
    }
  }
}

// Where others may rename names in the target's folder, they may put a link or another file at the
// name of the new one once it is written, at that of a whole file written elsewhere, or at that of
// the file made to ask what a new file there gets. The target is given neither, and neither
// changes, nor is taken away.
TEST_F(StagedFileTest, OnlyTheFileThatWasWrittenTakesTheTargetsPlace) {
  const std::string other = folder / "other";
  const TempFolder work;
  const std::string written = work / "written";
  enum class Swapped {
    BeforeTheRename,
    BeforeTheCopy,
    BeforeTheWrittenFileIsOpened,
    // Once it has the target's owner and mode.
    BeforeTheWrittenFileIsRenamed,
    // Where no target was there, once it is made and before it is looked at again and removed.
    BeforeTheNewFileIsRemoved,
  };
  // By a link to the other file, or by another name of it; over a target that was there, or where
  // none was.
  const struct {
    Swapped swapped;
    bool link;
    bool earlier = true;
  } cases[] = {{Swapped::BeforeTheRename, true},
               {Swapped::BeforeTheRename, false},
               {Swapped::BeforeTheCopy, true},
               {Swapped::BeforeTheCopy, false},
               {Swapped::BeforeTheWrittenFileIsOpened, true},
               {Swapped::BeforeTheWrittenFileIsOpened, true, false},
               {Swapped::BeforeTheWrittenFileIsRenamed, true},
               {Swapped::BeforeTheWrittenFileIsRenamed, false},
               {Swapped::BeforeTheWrittenFileIsRenamed, false, false},
               {Swapped::BeforeTheNewFileIsRemoved, true, false},
               {Swapped::BeforeTheNewFileIsRemoved, false, false}};
  FaultyFileSystem disk;
  for (const auto& c : cases) {
    const Swapped swapped = c.swapped;
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(swapped) << " link " << c.link << " earlier " << c.earlier);
    if (c.earlier) {
      WriteTextFile(target, "old");
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    WriteTextFile(other, "other");
    ASSERT_EQ(chmod(other.c_str(), 0600), 0);
    const auto swap = [&](const std::string& name) {
      const std::string planted = fs::path(name).parent_path() / "planted";
      c.link ? fs::create_symlink(other, planted) : fs::create_hard_link(other, planted);
      fs::rename(planted, name);
    };
    disk.Reset();
    bool done = false;
    bool committed = false;
    std::string planted;  // where it stays
    if (swapped == Swapped::BeforeTheWrittenFileIsOpened) {
      WriteTextFile(written, "new");
      disk.onNewFile = [&](const Path& path) {
        if (path.ToUtf8() == written && !std::exchange(done, true)) swap(written);
      };
      committed = StagedFile(disk, target).CommitFrom(written);
    } else if (swapped == Swapped::BeforeTheWrittenFileIsRenamed) {
      WriteTextFile(written, "new");
      // It is flushed once it has them.
      disk.onOperation = [&](FileOperation operation, const Path& path) {
        if (operation == FileOperation::Sync && path.ToUtf8() == written &&
            !std::exchange(done, true)) {
          swap(written);
        }
      };
      committed = StagedFile(disk, target).CommitFrom(written);
    } else if (swapped == Swapped::BeforeTheNewFileIsRemoved) {
      WriteTextFile(written, "new");
      disk.onOperation = [&](FileOperation operation, const Path& path) {
        if (operation == FileOperation::Inspect && path.ExtensionUtf8() == ".writing" &&
            !std::exchange(done, true)) {
          swap(path.ToUtf8());
          planted = path.Filename().ToUtf8();
        }
      };
      committed = StagedFile(disk, target).CommitFrom(written);
    } else {
      // The rename is refused, as a sticky folder refuses it, and the new file is copied.
      if (swapped == Swapped::BeforeTheCopy) disk.Inject(kReplaceIsBusy);
      std::string staged;
      disk.onNewFile = [&](const Path& path) {
        if (path.ExtensionUtf8() != ".writing") return;
        if (staged.empty()) {
          staged = path.ToUtf8();
        } else if (!std::exchange(done, true)) {
          swap(staged);
        }
      };
      StagedFile file(disk, target);
      File* const opened = file.Create();
      ASSERT_NE(opened, nullptr);
      ASSERT_EQ(opened->Write("new", 3), 3u);
      ASSERT_TRUE(file.Close());
      if (swapped == Swapped::BeforeTheRename) {
        swap(staged);
        done = true;
      }
      committed = file.Commit();
    }
    EXPECT_TRUE(done);
    EXPECT_FALSE(committed);
    if (c.earlier) {
      EXPECT_EQ(WhatIsAt(target), "old");
      EXPECT_EQ(StatusOf(target).st_mode, S_IFREG | 0640);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    EXPECT_EQ(WhatIsAt(other), "other");
    EXPECT_EQ(StatusOf(other).st_mode, S_IFREG | 0600);
    if (!planted.empty()) {
      EXPECT_EQ(WhatIsAt(folder / planted), c.link ? "-> " + other : "other");
    }
    for (const std::string& name : folder.Names()) fs::remove(folder / name);
    fs::remove(written);
  }
}

TEST_F(StagedFileTest, IsFlushedToTheDeviceBeforeTheRenameAndItsFolderAfter) {
  // The steps in their order: create, give the permissions (the owner and group, which it has, it
  // is not given again), write, sync, close, rename, and sync the folder.
  const struct {
    FileOperation operation;
    size_t nth = 1;
  } beforeTheRename[] = {{FileOperation::Create}, {FileOperation::Mode},  {FileOperation::Write},
                         {FileOperation::Sync},   {FileOperation::Close}, {FileOperation::Rename}};
  FaultyFileSystem disk;
  for (const auto& [operation, nth] : beforeTheRename) {
    SCOPED_TRACE(static_cast<int>(operation));
    WriteTextFile(target, "old");
    disk.Reset();
    disk.Inject({.operation = operation, .nth = nth});
    EXPECT_FALSE(Put(disk, target, "new", Road::Staged));
    EXPECT_EQ(disk.FailureCount(), 1u);
    EXPECT_EQ(ReadTextFile(target), "old");
    EXPECT_THAT(folder.Names(), ElementsAre("model.zrs"));
  }

  // Once the new file is in place, its folder's failure to sync can't undo it.
  disk.Reset();
  disk.Inject({.operation = FileOperation::Sync, .nth = 2});
  EXPECT_TRUE(Put(disk, target, "new", Road::Staged));
  EXPECT_EQ(disk.FailureCount(), 1u);
  EXPECT_EQ(ReadTextFile(target), "new");
  EXPECT_THAT(folder.Names(), ElementsAre("model.zrs"));
}

// Whether the process may open the file, as the system decides.
bool Opens(const std::string& path, int flags) {
  const int file = open(path.c_str(), flags);
  if (file >= 0) close(file);
  return file >= 0;
}

// Until it has the old file's owner, group and mode, the new file has the group that the process
// or its folder gives it, which the old file need not have let in.
TEST_F(StagedFileTest, LetsNobodyElseInUntilItHasWhatTheOldFileGave) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as a user of another group";
  // The folder gives the files made in it kOtherUser's group, which the old file does not let in.
  const std::string team = OpenFolder(folder, "team", 02755, 0);
  ASSERT_EQ(chown(team.c_str(), 0, kOtherUser), 0);
  ASSERT_EQ(chmod(team.c_str(), 02755), 0);
  const std::string old = team + "/model.zrs";
  WriteTextFile(old, "old");
  ASSERT_EQ(chown(old.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(old.c_str(), 0640), 0);

  FaultyFileSystem disk;
  // So the new file stays as it was made.
  disk.Inject({.operation = FileOperation::Mode});
  StagedFile staged(disk, old);
  EXPECT_EQ(staged.Create(), nullptr);
  const std::vector<std::string> names = folder.Names("team");
  ASSERT_EQ(names.size(), 2u);
  const std::string made = team + '/' + (names[0] == "model.zrs" ? names[1] : names[0]);
  EXPECT_FALSE(AsOtherUser([&] { return Opens(made, O_RDONLY); }))
      << "it let the folder's group in";
}

TEST_F(StagedFileTest, AnAccessListIsKeptOrItsOwningGroupGetsNoMoreThanTheListGaveIt) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the users whom a list names";
  const std::string shared = OpenFolder(folder, "shared", 0755, 0) + "/model.zrs";
  // kSecondUser may write the file, and kOtherUser, in its owning group, may not even read it.
  const Bytes acl = EncodedAcl({{AccessTag::Owner, 6},
                                {AccessTag::User, 6, kSecondUser},
                                {AccessTag::OwningGroup, 0},
                                {AccessTag::Mask, 6},
                                {AccessTag::Others, 0}});
  const struct {
    bool copies;
    mode_t permissions;
  } cases[] = {{true, 0660}, {false, 0600}};
  for (const Road road : kRoads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "road " << static_cast<int>(road) << ", copies " << c.copies);
      fs::remove(shared);
      WriteTextFile(shared, "old");
      ASSERT_EQ(chown(shared.c_str(), 0, kOtherUser), 0);
      if (!SetAcl(shared, acl)) {
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: "
                     << std::strerror(errno);
      }
      FaultyFileSystem disk;
      if (!c.copies) disk.Inject({.operation = FileOperation::AccessList});
      ASSERT_TRUE(Put(disk, shared, "new", road));
      EXPECT_EQ(disk.FailureCount(), c.copies ? 0u : 1u);
      EXPECT_EQ(ReadTextFile(shared), "new");
      EXPECT_EQ(AclOf(shared), c.copies ? acl : Bytes{});
      EXPECT_EQ(StatusOf(shared).st_mode, S_IFREG | c.permissions);
      EXPECT_EQ(AsUser(kSecondUser, [&] { return Opens(shared, O_RDWR); }), c.copies);
      EXPECT_FALSE(AsUser(kOtherUser, [&] { return Opens(shared, O_RDONLY); }));
    }
  }
}

// System calls that fail with an error.
struct Refusal {
  std::initializer_list<int> calls;
  int error;
};

// Makes this process's calls fail as `refusals` say. False where the system refuses.
bool Refuse(std::initializer_list<Refusal> refusals) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const Refusal& refusal : refusals) {
    for (const int call : refusal.calls) {
      // A call that is not this one skips its return.
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
      filter.push_back(
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(refusal.error)));
    }
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{.len = static_cast<uint16_t>(filter.size()), .filter = filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes this process's changes of a file's owner, group or mode fail with ENOSYS, as on a volume
// that has no such calls, as some FUSE volumes have none. False where the system refuses.
bool LoseOwnersAndModes() {
  return Refuse({{{SYS_fchown, SYS_fchownat, SYS_fchmod, SYS_fchmodat}, ENOSYS}});
}

// Makes this process's files show no attributes, as a FUSE volume that has none shows them, though
// the files behind it may keep an access list: the list reads as missing, and every other call on
// attributes fails with ENOTSUP. False where the system refuses.
bool HideAccessLists() {
  return Refuse({{{SYS_getxattr, SYS_lgetxattr, SYS_fgetxattr}, ENODATA},
                 {{SYS_listxattr, SYS_llistxattr, SYS_flistxattr, SYS_setxattr, SYS_lsetxattr,
                   SYS_fsetxattr, SYS_removexattr, SYS_lremovexattr, SYS_fremovexattr},
                  ENOTSUP}});
}

// What a child exits with where it is refused a filter of system calls.
constexpr int kNoFilter = 3;

// The exit status of a child that commits `written` to `output` under `mask`, with the calls that
// `filter` changes.
int CommitFiltered(bool (*filter)(), mode_t mask, const std::string& written,
                   const std::string& output) {
  return WaitFor(StartChild([&] {
    umask(mask);
    if (!filter()) std::_Exit(kNoFilter);
    return StagedFile(FileSystem::Default(), output).CommitFrom(written);
  }));
}

// Where a file's owner, group and mode can't be changed, an old file that the new one is like
// already is replaced, as a change that is not needed is not made; one whose mode the new file
// can't be given stays as it was.
TEST_F(StagedFileTest, AFileIsReplacedWhereItsOwnerAndModeCanNotBeChangedButNeedNotBe) {
  for (const Road road : kRoads) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
      SCOPED_TRACE(testing::Message()
                   << "road " << static_cast<int>(road) << ", mode " << std::oct << mode);
      const bool alike = mode == 0600;
      fs::remove(target);
      WriteTextFile(target, "old");
      ASSERT_EQ(chmod(target.c_str(), mode), 0);
      const int status = WaitFor(StartChild([&] {
        // Every file that is made is made as the old one is.
        umask(0077);
        if (!LoseOwnersAndModes()) std::_Exit(kNoFilter);
        return Put(FileSystem::Default(), target, "new", road);
      }));
      if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) {
        GTEST_SKIP() << "the system refused a filter of system calls";
      }
      EXPECT_EQ(status == 0, alike);
      EXPECT_EQ(ReadTextFile(target), alike ? "new" : "old");
      EXPECT_EQ(StatusOf(target).st_mode, S_IFREG | mode);
      EXPECT_THAT(folder.Names(), ElementsAre(fs::path(target).filename()));
    }
  }
}

// Without /proc, as in a chroot or a sandbox, the old file's access list is still read, and kept.
TEST_F(StagedFileTest, AnAccessListIsKeptWithoutProc) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root may have a view of the volumes of its own";
  const Bytes acl = EncodedAcl({{AccessTag::Owner, 6},
                                {AccessTag::User, 6, kSecondUser},
                                {AccessTag::OwningGroup, 4},
                                {AccessTag::Mask, 6},
                                {AccessTag::Others, 0}});
  // What a child exits with where it is refused that view.
  constexpr int kNoView = 3;
  for (const Road road : kRoads) {
    SCOPED_TRACE(testing::Message() << "road " << static_cast<int>(road));
    fs::remove(target);
    WriteTextFile(target, "old");
    if (!SetAcl(target, acl)) {
      GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: " << std::strerror(errno);
    }
    const int status = WaitFor(StartChild([&] {
      if (!HideProc()) std::_Exit(kNoView);
      return Put(FileSystem::Default(), target, "new", road);
    }));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoView) {
      GTEST_SKIP() << "the system refused a view of the volumes without /proc";
    }
    EXPECT_EQ(status, 0) << "the file was not replaced";
    EXPECT_EQ(ReadTextFile(target), "new");
    EXPECT_EQ(AclOf(target), acl);
    EXPECT_EQ(StatusOf(target).st_mode, S_IFREG | 0660);
  }
}

TEST_F(StagedFileTest, AGroupThatCanNotBeKeptGetsNoMoreThanTheOldGroupAndEverybodyElse) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as a user who may not keep a group";
  const std::string theirs = OpenFolder(folder, "open", 0777, 0) + "/model.zrs";
  // An access ACL that lets kOtherUser write the file and everybody else read it.
  const auto aclWith = [](uint16_t groupRights) {
    return EncodedAcl({{AccessTag::Owner, 6},
                       {AccessTag::User, 6, kOtherUser},
                       {AccessTag::OwningGroup, groupRights},
                       {AccessTag::Mask, 7},
                       {AccessTag::Others, 4}});
  };
  // Root's group may do anything, and everybody else only write or only read.
  const struct {
    mode_t permissions;
    Bytes acl;
    mode_t permissionsAfter;
    Bytes aclAfter;
  } cases[] = {{0672, {}, 0622, {}}, {0, aclWith(7), 0674, aclWith(4)}};
  for (const Road road : kRoads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "road " << static_cast<int>(road) << ", ACL " << !c.acl.empty());
      fs::remove(theirs);
      WriteTextFile(theirs, "old");
      ASSERT_EQ(chown(theirs.c_str(), 0, 0), 0);
      ASSERT_EQ(chmod(theirs.c_str(), c.permissions), 0);
      if (!c.acl.empty() && !SetAcl(theirs, c.acl)) {
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: "
                     << std::strerror(errno);
      }
      EXPECT_TRUE(AsOtherUser([&] { return Put(FileSystem::Default(), theirs, "new", road); }));
      EXPECT_EQ(ReadTextFile(theirs), "new");
      const struct stat status = StatusOf(theirs);
      EXPECT_EQ(status.st_gid, kOtherUser);
      EXPECT_EQ(status.st_mode, S_IFREG | c.permissionsAfter);
      EXPECT_EQ(AclOf(theirs), c.aclAfter);
    }
  }
}

// A default ACL for a folder to give the files made in it: kSecondUser may write them.
Bytes ListForNewFiles() {
  return EncodedAcl({{AccessTag::Owner, 7},
                     {AccessTag::User, 6, kSecondUser},
                     {AccessTag::OwningGroup, 5},
                     {AccessTag::Mask, 7},
                     {AccessTag::Others, 0}});
}

TEST_F(StagedFileTest, AFileWithoutAnAccessListGetsNoneFromItsFolder) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the user whom a list names";
  const std::string folderPath = OpenFolder(folder, "shared", 0755, 0);
  const std::string target = folderPath + "/model.zrs";
  // What the folder gives the files made in it from now on.
  const Bytes inherited = ListForNewFiles();
  for (const Road road : kRoads) {
    SCOPED_TRACE(static_cast<int>(road));
    fs::remove(target);
    WriteTextFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    if (setxattr(folderPath.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(),
                 0) != 0) {
      GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: " << std::strerror(errno);
    }
    ASSERT_TRUE(Put(FileSystem::Default(), target, "new", road));
    EXPECT_EQ(ReadTextFile(target), "new");
    EXPECT_EQ(AclOf(target), Bytes{});
    EXPECT_EQ(StatusOf(target).st_mode, S_IFREG | 0640);
    EXPECT_FALSE(AsUser(kSecondUser, [&] { return Opens(target, O_RDONLY); }));
    ASSERT_EQ(removexattr(folderPath.c_str(), "system.posix_acl_default"), 0);
  }
}

// What a file lets in, and whom it belongs to.
struct Access {
  mode_t mode;
  uid_t owner;
  gid_t group;
  Bytes acl;

  bool operator==(const Access&) const = default;
  friend void PrintTo(const Access& access, std::ostream* out) {
    *out << std::oct << access.mode << std::dec << ' ' << access.owner << ':' << access.group
         << ", ACL of " << access.acl.size() << " bytes";
  }
};

Access AccessOf(const std::string& path) {
  const struct stat status = StatusOf(path);
  return {status.st_mode, status.st_uid, status.st_gid, AclOf(path)};
}

constexpr const char* kDefaultAclAttribute = "system.posix_acl_default";

// A whole file written in a folder where somebody else chose what new files get, as in a folder
// put in place of one that the system made, takes the place of a file that was not there with none
// of that: it gets what a file made in the target's folder gets, under any umask, with that
// folder's default ACL, and its group.
TEST_F(StagedFileTest, AWrittenFileGetsWhatANewFileInTheTargetsFolderGets) {
  // Every new file in that folder lets kOtherUser read and write it.
  const std::string elsewhere = folder / "elsewhere";
  ASSERT_TRUE(fs::create_directory(elsewhere));
  ASSERT_EQ(chmod(elsewhere.c_str(), 0700), 0);
  const Bytes lettingIn = EncodedAcl({{AccessTag::Owner, 7},
                                      {AccessTag::User, 7, kOtherUser},
                                      {AccessTag::OwningGroup, 0},
                                      {AccessTag::Mask, 7},
                                      {AccessTag::Others, 0}});
  if (setxattr(elsewhere.c_str(), kDefaultAclAttribute, lettingIn.data(), lettingIn.size(), 0) !=
      0) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: " << std::strerror(errno);
  }
  const std::string written = elsewhere + "/written";
  const std::string outputs = folder / "outputs";
  ASSERT_TRUE(fs::create_directory(outputs));
  const std::string target = outputs + "/model.zrs";
  const std::string touched = outputs + "/touched";
  // What the target's folder may give new files instead.
  const Bytes inherited = ListForNewFiles();
  const bool root = CanActAsOtherUser();
  const struct {
    mode_t mask;
    bool folderAcl;
    bool folderGroup;  // the folder gives its files kOtherUser's group, which only root may give
  } cases[] = {{022, false, false}, {027, false, false}, {077, false, false},
               {027, true, false},  {077, true, false},  {027, false, true}};
  // As the stream is written now, and as it was, under a umask that lets the folder's list in.
  for (const mode_t madeAs : {mode_t{0600}, mode_t{0666}}) {
    for (const auto& c : cases) {
      if (c.folderGroup && !root) continue;
      SCOPED_TRACE(testing::Message()
                   << "made as " << std::oct << madeAs << ", umask " << c.mask << std::dec
                   << ", list " << c.folderAcl << ", group " << c.folderGroup);
      ASSERT_EQ(chown(outputs.c_str(), geteuid(), c.folderGroup ? kOtherUser : getegid()), 0);
      ASSERT_EQ(chmod(outputs.c_str(), c.folderGroup ? 02755 : 0755), 0);
      if (c.folderAcl) {
        ASSERT_EQ(
            setxattr(outputs.c_str(), kDefaultAclAttribute, inherited.data(), inherited.size(), 0),
            0);
      } else {
        removexattr(outputs.c_str(), kDefaultAclAttribute);
      }
      const mode_t before = umask(027);
      const ScopeExit restore([&] { umask(before); });
      const int made = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL, madeAs);
      ASSERT_GE(made, 0);
      ASSERT_EQ(write(made, "new", 3), 3);
      ASSERT_EQ(close(made), 0);
      const Access writtenAs = AccessOf(written);

      umask(c.mask);
      const int touch = open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      ASSERT_GE(touch, 0);
      close(touch);
      ASSERT_TRUE(StagedFile(FileSystem::Default(), target).CommitFrom(written));
      EXPECT_EQ(ReadTextFile(target), "new");
      EXPECT_EQ(AccessOf(target), AccessOf(touched))
          << "written as " << testing::PrintToString(writtenAs);
      EXPECT_THAT(folder.Names("outputs"), UnorderedElementsAre("model.zrs", "touched"));
      // Whom the written file let in is not let in, where the umask closes the file to others.
      if (root && !c.folderGroup && (c.mask & S_IROTH) != 0) {
        EXPECT_FALSE(AsOtherUser([&] { return Opens(target, O_RDONLY); }));
      }
      fs::remove(target);
      fs::remove(touched);
      // Where it was copied, as where it has another group than a new file there.
      fs::remove(written);
    }
  }
}

// A user who may not give a file the group that the target's folder gives what is made in it: the
// written file, which has the user's own group, is copied into a file made there, which has that
// group, as any new file there has.
TEST_F(StagedFileTest, AWrittenFileWithAnotherGroupThanANewFileIsCopiedIntoOne) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as a user outside a group";
  const std::string written = OpenFolder(folder, "elsewhere", 0700, kOtherUser) + "/written";
  const std::string outputs = OpenFolder(folder, "outputs", 0755, kOtherUser);
  // kSecondUser's group, which kOtherUser is not in.
  ASSERT_EQ(chown(outputs.c_str(), kOtherUser, kSecondUser), 0);
  ASSERT_EQ(chmod(outputs.c_str(), 02755), 0);
  const std::string target = outputs + "/model.zrs";
  const std::string touched = outputs + "/touched";
  EXPECT_TRUE(AsOtherUser([&] {
    umask(022);
    const int made = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const int touch = open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    return made >= 0 && write(made, "new", 3) == 3 && close(made) == 0 && touch >= 0 &&
           close(touch) == 0 && StagedFile(FileSystem::Default(), target).CommitFrom(written);
  }));
  EXPECT_EQ(ReadTextFile(target), "new");
  EXPECT_EQ(AccessOf(target), AccessOf(touched));
  EXPECT_THAT(folder.Names("outputs"), UnorderedElementsAre("model.zrs", "touched"));
}

// Where the volume changes no mode, a written file that was made closed can't be given what a new
// file gets: one made beside the target has it, and takes a copy.
TEST_F(StagedFileTest, AWrittenFileThatCanNotBeGivenTheNewFilesModeIsCopiedIntoANewFile) {
  const std::string elsewhere = folder / "elsewhere";
  ASSERT_TRUE(fs::create_directory(elsewhere));
  const std::string written = elsewhere + "/written";
  WriteTextFile(written, "new");
  ASSERT_EQ(chmod(written.c_str(), 0600), 0);
  const std::string outputs = folder / "outputs";
  ASSERT_TRUE(fs::create_directory(outputs));
  const std::string output = outputs + "/model.zrs";
  const int status = CommitFiltered(LoseOwnersAndModes, 022, written, output);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) {
    GTEST_SKIP() << "the system refused a filter of system calls";
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadTextFile(output), "new");
  EXPECT_EQ(StatusOf(output).st_mode, S_IFREG | 0644);
  EXPECT_THAT(folder.Names("outputs"), ElementsAre("model.zrs"));
}

// Where the volume shows no access list, one that a written file was made with may still be there,
// shut by its mask: the file is not given a mode that would open the mask, but one made beside the
// target has what the target is to have, and takes a copy. Where nothing is opened, it is renamed.
TEST_F(StagedFileTest, AWrittenFileWithAListThatItsVolumeHidesIsNotOpenedButCopied) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the user whom a list names";
  // kOtherUser may read and write the file, once its mask lets it.
  const Bytes shut = EncodedAcl({{AccessTag::Owner, 6},
                                 {AccessTag::User, 6, kOtherUser},
                                 {AccessTag::OwningGroup, 0},
                                 {AccessTag::Mask, 0},
                                 {AccessTag::Others, 0}});
  const std::string elsewhere = folder / "elsewhere";
  ASSERT_TRUE(fs::create_directory(elsewhere));
  const std::string written = elsewhere + "/written";
  const std::string outputs = OpenFolder(folder, "outputs", 0755, geteuid());
  const std::string output = outputs + "/model.zrs";
  const struct {
    mode_t mask;
    bool listed;                    // the written file has `shut`, and so shows 0600
    std::optional<mode_t> earlier;  // the mode of an output that it replaces
    bool copies;
    mode_t permissions;
  } cases[] = {
      {027, true, std::nullopt, true, 0640},
      {077, true, 0640, true, 0640},
      {077, true, std::nullopt, false, 0600},
      // As on a volume that shows every file with one mode.
      {027, false, std::nullopt, false, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.mask << ", listed " << c.listed
                                    << ", earlier " << c.earlier.value_or(0));
    fs::remove(output);
    fs::remove(written);
    WriteTextFile(written, "new");
    ASSERT_EQ(chmod(written.c_str(), c.listed ? 0600 : 0640), 0);
    if (c.listed && !SetAcl(written, shut)) {
      GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: " << std::strerror(errno);
    }
    if (c.earlier) {
      WriteTextFile(output, "old");
      ASSERT_EQ(chmod(output.c_str(), *c.earlier), 0);
    }
    const ino_t writtenInode = StatusOf(written).st_ino;
    const int status = CommitFiltered(HideAccessLists, c.mask, written, output);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) {
      GTEST_SKIP() << "the system refused a filter of system calls";
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadTextFile(output), "new");
    const struct stat made = StatusOf(output);
    EXPECT_EQ(made.st_mode, S_IFREG | c.permissions);
    EXPECT_EQ(made.st_ino != writtenInode, c.copies);
    if (c.copies) {
      EXPECT_EQ(AclOf(output), Bytes{});
    }
    EXPECT_FALSE(AsOtherUser([&] { return Opens(output, O_RDONLY); }));
    EXPECT_THAT(folder.Names("outputs"), ElementsAre("model.zrs"));
  }
}

}  // namespace
}  // namespace ZR::Store
