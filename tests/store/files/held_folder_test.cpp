#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/scope_exit.h"
#include "store/files/private_folder.h"
#include "store/files/staged_file.h"
#include "support/access_lists.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/mounted_volume.h"
#include "support/temp_folder.h"
#include "support/test_mesh.h"
#include "support/traced_child.h"
#include "zr/store/cache.h"
#include "zr/store/file_system.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

namespace fs = std::filesystem;

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

// Whether `work`, run as `user`, returned true: in this process for the process's own user, in a
// child for anyone else.
bool As(uid_t user, const std::function<bool()>& work) {
  return user == geteuid() ? work() : AsUser(user, work);
}

// A folder or a link given to `owner`, as root may.
void GiveTo(const std::string& path, uid_t owner) {
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

std::string MakeFolder(const std::string& path, mode_t mode, uid_t owner) {
  fs::create_directory(path);
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  if (owner != geteuid()) GiveTo(path, owner);
  return path;
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

bool Succeeds(const std::function<bool()>& query) {
  try {
    return query();
  } catch (const FileSystemError&) {
    return false;
  }
}

class HeldFolderTest : public testing::Test {
 protected:
  // Somebody else, where root can act as one; else the process's own user.
  static uid_t SomebodyElse() { return CanActAsOtherUser() ? kOtherUser : geteuid(); }

  // The folder "out" of the test's, made and held by `faulty` on `volume`.
  FolderHandle HoldOut(FaultyFileSystem& faulty,
                       const std::optional<FaultyFileSystem::Volume>& volume) const {
    fs::create_directories(folder / "out");
    faulty.standInVolume = volume;
    return faulty.OpenFolder(folder / "out");
  }

  TempFolder folder;
  FileSystem& disk = FileSystem::Default();
};

// The folder, or null where CreatePrivateFolder gives none, whatever the reason.
FolderHandle MakePrivate(FileSystem& disk, const Folder& parent, const Path& name) {
  std::error_code error;
  return disk.CreatePrivateFolder(parent, name, error);
}

enum class Held { ByOpenFolder, ByCreatePrivateFolder };

// A file with the text "x" made at `path` through `disk`, with the folders that lead to it, as a
// conversion makes what it uses below a private folder.
void MakeThrough(FileSystem& disk, const Path& path) {
  disk.CreateDirectories(path.ParentPath());
  const FileHandle file = disk.NewFile(path);
  ASSERT_EQ(file->CreateNew(), FileState::OpenForWrite) << path.ToUtf8();
  EXPECT_EQ(file->Write("x", 1), 1u);
  EXPECT_TRUE(file->Close());
}

// Whether `work`, run in a child, returned true within `seconds`: none where it was still at work
// then, and was ended.
std::optional<bool> WithinSeconds(int seconds, const std::function<bool()>& work) {
  constexpr int kTicksPerSecond = 100;
  constexpr useconds_t kTick = 10000;
  const pid_t child = StartChild(work);
  for (int tick = 0; tick < seconds * kTicksPerSecond; ++tick) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    usleep(kTick);
  }
  kill(child, SIGKILL);
  WaitFor(child);
  return std::nullopt;
}

// A file of `owner`'s with the text "theirs", which anybody may write, made at `kept` and linked at
// `at` too, as somebody else puts one where the user's is expected and keeps it.
void PlantLinked(const std::string& kept, const std::string& at, uid_t owner) {
  WriteTextFile(kept, "theirs");
  ASSERT_EQ(chmod(kept.c_str(), 0666), 0);
  GiveTo(kept, owner);
  fs::create_hard_link(kept, at);
}

// A list that lets its owner, its group and `user` do anything, as a default one gives it to what
// is made in its folder.
Bytes ListLettingIn(uint32_t user) {
  return EncodedAcl({{AccessTag::Owner, 7},
                     {AccessTag::User, 7, user},
                     {AccessTag::OwningGroup, 7},
                     {AccessTag::Mask, 7},
                     {AccessTag::Others, 0}});
}

// What a file is, to tell that nothing of it changed: its text, owner, mode and number of links.
std::string Planted(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "missing";
  std::string what = std::to_string(status.st_uid) + " " + std::to_string(status.st_mode & 07777) +
                     " " + std::to_string(status.st_nlink);
  return S_ISREG(status.st_mode) ? what + " " + ReadTextFile(path) : what;
}

FolderHandle HoldWork(FileSystem& disk, const Folder& out, Held held) {
  if (held == Held::ByCreatePrivateFolder) return MakePrivate(disk, out, "work");
  fs::create_directory((out.GetPath() / "work").Native());
  return disk.OpenFolder(out.GetPath() / "work");
}

TEST_F(HeldFolderTest, AFolderMovedAsideAndReplacedIsStillTheOneThatItsPathsReach) {
  for (const Held held : {Held::ByOpenFolder, Held::ByCreatePrivateFolder}) {
    SCOPED_TRACE(held == Held::ByOpenFolder ? "opened" : "made private");
    fs::create_directory(folder / "out");
    const FolderHandle out = disk.OpenFolder(folder / "out");
    ASSERT_NE(out, nullptr);
    const FolderHandle work = HoldWork(disk, *out, held);
    ASSERT_NE(work, nullptr);
    const Path path = work->GetPath();
    EXPECT_EQ(path, folder / "out/work");

    // Both moved aside, and in their place folders of somebody else's that anybody may write.
    fs::rename(folder / "out/work", folder / "out/ours");
    fs::rename(folder / "out", folder / "moved");
    for (const char* name : {"out", "out/work"}) MakeFolder(folder / name, 0777, SomebodyElse());
    WriteTextFile(folder / "out/work/kept", "theirs");
    GiveTo(folder / "out/work/kept", SomebodyElse());

    const FileHandle made = disk.NewFile(path / "made");
    ASSERT_EQ(made->CreateNew(), FileState::OpenForWrite);
    EXPECT_EQ(made->Write("ours", 4), 4u);
    made->Close();
    EXPECT_EQ(disk.Inspect(path / "made").kind, FileKind::Regular);
    EXPECT_EQ(disk.Inspect(path).inode, work->Status().inode);
    EXPECT_TRUE(disk.IsRegularFile(path / "made"));
    EXPECT_TRUE(disk.MayWrite(path / "made"));
    EXPECT_TRUE(disk.ReadAccessList(path / "made").IsEmpty());
    EXPECT_TRUE(disk.CreateDirectories(path / "sub/a/b"));
    EXPECT_TRUE(disk.Rename(path / "made", out->GetPath() / "kept"));
    EXPECT_TRUE(disk.Rename(out->GetPath() / "kept", path / "kept"));
    EXPECT_TRUE(disk.RemoveAll(path / "sub"));
    EXPECT_TRUE(disk.SyncDirectory(path));
    std::vector<Path> names;
    EXPECT_TRUE(disk.List(path, names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].ToUtf8(), (path / "kept").ToUtf8());
    const FileHandle read = disk.NewFile(path / "kept");
    ASSERT_EQ(read->OpenForRead(false), FileState::OpenForRead);
    char text[4] = {};
    EXPECT_EQ(read->Read(text, 4), 4u);
    EXPECT_EQ(std::string(text, 4), "ours");
    read->Close();

    EXPECT_THAT(folder.Names("moved/ours"), ElementsAre("kept"));
    EXPECT_TRUE(disk.Remove(path / "kept"));
    EXPECT_THAT(folder.Names("moved/ours"), IsEmpty());
    // Its name names another folder now, an empty one even where its parent was, which is left as
    // it is; ours is left empty where it was moved.
    MakeFolder(folder / "moved/work", 0777, SomebodyElse());
    EXPECT_FALSE(disk.Remove(path));
    WriteTextFile(folder / "moved/ours/again", "ours");
    EXPECT_FALSE(disk.RemoveAll(path));
    // What was not made in a private folder is not its own to take away.
    if (held == Held::ByCreatePrivateFolder) {
      EXPECT_THAT(folder.Names("moved/ours"), ElementsAre("again"));
    } else {
      EXPECT_THAT(folder.Names("moved/ours"), IsEmpty());
    }
    EXPECT_THAT(folder.Names("moved"), ElementsAre("ours", "work"));
    EXPECT_THAT(folder.Names("out"), ElementsAre("work"));
    EXPECT_THAT(folder.Names("out/work"), ElementsAre("kept"));
    EXPECT_EQ(ReadTextFile(folder / "out/work/kept"), "theirs");
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "moved");
  }
}

TEST_F(HeldFolderTest, AHeldFolderThatStaysIsRemovedByItsName) {
  fs::create_directory(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  for (const Held held : {Held::ByOpenFolder, Held::ByCreatePrivateFolder}) {
    FolderHandle work = HoldWork(disk, *out, held);
    ASSERT_NE(work, nullptr);
    if (held == Held::ByOpenFolder) {
      WriteTextFile(folder / "out/work/a/b/file", "x");
      fs::create_symlink(folder / "out/work/a", folder / "out/work/link");
    } else {
      MakeThrough(disk, work->GetPath() / "a/b/file");
      // What is found there is left, and so is the folder, until it is gone.
      fs::create_symlink(folder / "out/work/a", folder / "out/work/link");
      EXPECT_FALSE(disk.RemoveAll(work->GetPath()));
      EXPECT_THAT(folder.Names("out/work"), ElementsAre("link"));
      fs::remove(folder / "out/work/link");
    }
    EXPECT_TRUE(disk.RemoveAll(work->GetPath()));
    EXPECT_FALSE(disk.RemoveAll(work->GetPath()));
    EXPECT_FALSE(disk.Remove(work->GetPath()));
    EXPECT_THAT(folder.Names("out"), IsEmpty());
    work.reset();

    const FolderHandle empty = HoldWork(disk, *out, held);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(disk.Remove(empty->GetPath()));
    EXPECT_THAT(folder.Names("out"), IsEmpty());
  }
}

TEST_F(HeldFolderTest, BelowAPrivateFolderNoLinkIsFollowedAndBelowAnOpenedOneLinksAre) {
  WriteTextFile(folder / "elsewhere/file", "elsewhere");
  fs::create_directory(folder / "opened");
  const FolderHandle opened = disk.OpenFolder(folder / "opened");
  const FolderHandle made = MakePrivate(disk, *opened, "made");
  ASSERT_NE(made, nullptr);
  for (const Folder* held : {opened.get(), made.get()}) {
    const Path path = held->GetPath();
    SCOPED_TRACE(path.ToUtf8());
    fs::create_directory_symlink(folder / "elsewhere", (path / "folder").Native());
    fs::create_symlink(folder / "elsewhere/file", (path / "file").Native());
    fs::create_directories((path / "real").Native());
    fs::create_directory_symlink("..", (path / "real/up").Native());

    const auto opens = [&](const Path& file) {
      return disk.NewFile(path / file)->OpenForRead(false) == FileState::OpenForRead;
    };
    const auto creates = [&](const Path& file) {
      return disk.NewFile(path / file)->CreateNew() == FileState::OpenForWrite;
    };
    const auto lists = [&](const Path& directory) {
      std::vector<Path> entries;
      return disk.List(path / directory, entries);
    };
    const auto stats = [&](const Path& file) {
      return Succeeds([&] { return disk.IsRegularFile(path / file); });
    };
    const auto writes = [&](const Path& file) { return disk.MayWrite(path / file); };
    const auto makes = [&](const Path& directory) {
      return Succeeds([&] { return disk.CreateDirectories(path / directory / "made/here"); });
    };
    const bool follows = held == opened.get();
    EXPECT_EQ(opens("file"), follows);
    EXPECT_EQ(opens("folder/file"), follows);
    EXPECT_EQ(opens("real/up/folder/file"), follows);
    EXPECT_EQ(creates("folder/new"), follows);
    EXPECT_EQ(lists("folder"), follows);
    EXPECT_EQ(lists("folder/."), follows);
    EXPECT_EQ(stats("file"), follows);
    EXPECT_EQ(stats("folder/file"), follows);
    EXPECT_EQ(writes("file"), follows);
    EXPECT_EQ(makes("folder"), follows);
    if (follows) {
      // Links themselves are seen, read and removed as ever.
      EXPECT_TRUE(disk.IsSymlink(path / "file"));
      EXPECT_EQ(disk.ReadLink(path / "folder"), folder / "elsewhere");
      EXPECT_TRUE(disk.Remove(path / "folder"));
    } else {
      // Below a private folder what was not made there is missing, and stays.
      EXPECT_FALSE(disk.IsSymlink(path / "file"));
      EXPECT_FALSE(Succeeds([&] { return !disk.ReadLink(path / "folder").IsEmpty(); }));
      EXPECT_FALSE(disk.Remove(path / "folder"));
      fs::remove((path / "folder").Native());
    }
    EXPECT_EQ(opens("real/file"), false);

    EXPECT_EQ(ReadTextFile(folder / "elsewhere/file"), "elsewhere");
    if (follows) {
      EXPECT_THAT(folder.Names("elsewhere"), ElementsAre("file", "made", "new"));
      fs::remove_all(folder / "elsewhere/made");
      fs::remove_all(folder / "elsewhere/new");
    } else {
      EXPECT_THAT(folder.Names("elsewhere"), ElementsAre("file"));
    }
    // Nor is ".." a way out of a private folder.
    EXPECT_EQ(opens("real/../file"), follows);
    EXPECT_EQ(stats("../made/real/../../opened"), false);
    fs::remove((path / "file").Native());
  }
}

TEST_F(HeldFolderTest, APrivateFolderIsOnlyOneThatItMadeItselfAndThatNobodyElseMayEnter) {
  fs::create_directory(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  fs::create_directory(folder / "out/taken");
  fs::create_directory_symlink(folder.Root(), folder / "out/link");
  for (const auto& [name, reason] : {std::pair{"taken", std::errc::file_exists},
                                     {"link", std::errc::file_exists},
                                     {"a/b", std::errc::invalid_argument},
                                     {"..", std::errc::invalid_argument},
                                     {".", std::errc::invalid_argument},
                                     {"", std::errc::invalid_argument}}) {
    std::error_code error;
    EXPECT_EQ(disk.CreatePrivateFolder(*out, name, error), nullptr) << name;
    EXPECT_EQ(error, reason) << name;
  }
  EXPECT_THAT(folder.Names("out"), ElementsAre("link", "taken"));
  // A umask that takes away some of the owner's rights, or all of them, only delays the mode.
  for (const mode_t mask : {mode_t{0100}, mode_t{0200}, mode_t{0400}, mode_t{0277}, mode_t{0477},
                            mode_t{0700}, mode_t{0777}}) {
    const mode_t before = umask(mask);
    FolderHandle made = MakePrivate(disk, *out, "made");
    umask(before);
    ASSERT_NE(made, nullptr) << mask;
    EXPECT_EQ(made->Status().kind, FileKind::Directory);
    EXPECT_EQ(made->Status().permissions, 0700u) << mask;
    EXPECT_EQ(made->Status().owner, geteuid());
    // It can be read and written through, as a conversion's folder must be.
    EXPECT_TRUE(disk.CreateDirectory(made->GetPath() / "inside")) << mask;
    EXPECT_TRUE(disk.RemoveAll(made->GetPath())) << mask;
    made.reset();
    EXPECT_THAT(folder.Names("out"), ElementsAre("link", "taken")) << mask;
  }
}

// Volumes as the fault-injecting file system stands in for them. Where the folder does not come
// back as the user's with 0700, the volume is asked, whatever its kind, by what it does with a file
// made for the question. One that keeps no owner or mode, giving everything its own or refusing a
// change, gives the folder that it made the owner and group that it gave the file: that folder is
// taken as it is. Where the volume keeps them, or the folder has another owner or group than the
// file, it is refused. One that the volume shows as the user's as it was made is taken away again;
// one that can't be what was made was put at the name by somebody else, and stays.
TEST_F(HeldFolderTest, APrivateFolderIsTakenAsItIsOnlyWhereTheVolumeShowsThatItKeepsNoOwnerOrMode) {
  using Volume = FaultyFileSystem::Volume;
  const uint32_t user = geteuid();
  const uint32_t group = getegid();
  const auto others = Volume::OfAnotherUser;
  constexpr int64_t kUnknownKind = Volume::kUnknownType;
  const std::error_code notTheUsers = PrivateFolderError::NotTheUsers;
  const auto usersWith = [](uint32_t permissions, int modeRefusal = 0) {
    Volume volume = Volume::OfTheUser(permissions);
    volume.modeRefusal = modeRefusal;
    return volume;
  };
  const struct {
    std::string what;
    Volume volume;
    std::error_code error = {};
    bool stays = false;
    // How the new folder comes back, where not as the volume gives what is made: somebody else's
    // put at the name.
    std::optional<Volume> folder = std::nullopt;
    const char* name = "made";
  } cases[] = {
      {"FUSE, all another's", others(FUSE_SUPER_MAGIC)},
      {"a kind that is not known, all another's", others(kUnknownKind)},
      {"ext4, all another's", others(EXT4_SUPER_MAGIC)},
      {"the user's with 0777, modes ignored", usersWith(0777)},
      {"the user's with 0770, modes refused: EPERM", usersWith(0770, EPERM)},
      {"the user's with 0755, modes refused: EACCES", usersWith(0755, EACCES)},
      {"the user's with 0755, modes refused: ENOSYS", usersWith(0755, ENOSYS)},
      {"the user's with 0755, modes refused: EOPNOTSUPP", usersWith(0755, EOPNOTSUPP)},
      {"modes refused for a reason that tells nothing", usersWith(0755, EIO),
       std::make_error_code(std::errc::io_error)},
      {"another's, where owners and modes are kept", others(kUnknownKind).KeepingOwnersAndModes(),
       notTheUsers, true},
      {"the user's that others may enter, where modes are kept",
       usersWith(0777).KeepingOwnersAndModes(), PrivateFolderError::NotPrivate, true},
      {"the user's with a mode that stays, where modes are kept",
       usersWith(0500).KeepingOwnersAndModes(), PrivateFolderError::NotPrivate},
      {"another's, where owners are kept and modes ignored", usersWith(0644), notTheUsers, true,
       others(kUnknownKind)},
      {"another's, where owners are kept and modes refused", usersWith(0644, EPERM), notTheUsers,
       true, others(kUnknownKind)},
      {"another group's, where owners are kept and modes ignored", usersWith(0777), notTheUsers,
       true, Volume{.owner = user, .group = group + 1, .type = kUnknownKind}},
      // Where a file keeps the mode that it was made with, 0200, but no change of it, a folder
      // that others may enter was not made as 0700: it is refused for that where it has the owner
      // that the volume gives, as all on a volume of another user's have.
      {"the user's that others may enter, where modes are kept as made", usersWith(0200),
       PrivateFolderError::NotPrivate, true, usersWith(0777)},
      {"one that others may enter, where modes are kept as made and all is another's",
       {.owner = user + 1, .group = user + 1, .permissions = 0200, .type = kUnknownKind},
       PrivateFolderError::NotPrivate,
       true,
       others(kUnknownKind)},
      {"another's that others may enter, where modes are kept as made", usersWith(0200),
       notTheUsers, true, others(kUnknownKind)},
      {"the user's with 0500, where modes are kept as made",
       usersWith(0200),
       {},
       false,
       usersWith(0500)},
      // Where every file has one mode closed to others, a folder may still have one open to them.
      {"the user's that others may enter, where files are closed to them",
       usersWith(0600),
       {},
       false,
       usersWith(0755)},
      {"a name that was taken", others(kUnknownKind), std::make_error_code(std::errc::file_exists),
       false, std::nullopt, "taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(folder / "out/taken");
    FaultyFileSystem faulty;
    const FolderHandle out = HoldOut(faulty, c.volume);
    ASSERT_NE(out, nullptr);
    const Path madePath = out->GetPath() / c.name;
    if (c.folder) {
      faulty.onOperation = [&](FileOperation, const Path& path) {
        faulty.standInVolume = path == madePath ? *c.folder : c.volume;
      };
    }
    std::error_code error;
    const FolderHandle made = faulty.CreatePrivateFolder(*out, c.name, error);
    EXPECT_EQ(error, c.error) << error.message();
    EXPECT_EQ(made != nullptr, !c.error);
    if (made != nullptr) {
      const Volume& look = c.folder.value_or(c.volume);
      EXPECT_EQ(made->Status().owner, look.owner);
      EXPECT_EQ(made->Status().permissions, look.permissions);
      const FileHandle file = faulty.NewFile(made->GetPath() / "file");
      EXPECT_EQ(file->CreateNew(), FileState::OpenForWrite);
      file->Close();
      EXPECT_THAT(folder.Names("out/made"), ElementsAre("file"));
      EXPECT_TRUE(faulty.RemoveAll(made->GetPath()));
    }
    if (c.stays) {
      EXPECT_THAT(folder.Names("out"), ElementsAre("made", "taken"));
    } else {
      EXPECT_THAT(folder.Names("out"), ElementsAre("taken"));
    }
    fs::remove_all(folder / "out");
  }
}

// On a volume that keeps owners and modes but makes every folder with a mode of its own that lets
// others in, a folder of the user's that comes back with that mode, as one made beside it to ask
// the volume does, is given 0700 and taken. One with another look was put at the name, and so was
// one that holds something: either stays as it is, its mode too.
TEST_F(HeldFolderTest, AFolderThatTheVolumeMakesOpenIsClosedWhereOneMadeBesideItComesBackSo) {
  using Volume = FaultyFileSystem::Volume;
  const Volume open = Volume::MakingFoldersWith(0755);
  const uint32_t other = geteuid() + 1;
  const struct {
    std::string what;
    Volume volume;
    // How the folder at the name comes back, where not as the volume makes folders.
    std::optional<Volume> folder = std::nullopt;
    bool holdsAFile = false;
    std::error_code error = {};
    uint32_t given = 0700;
  } cases[] = {
      {"made 0755", open},
      {"made 02775, in a folder that gives its group",
       Volume::MakingFoldersWith(02775),
       {},
       false,
       {},
       02700},
      {"the user's with another mode", open, Volume::OfTheUser(0777), false,
       PrivateFolderError::NotPrivate},
      {"another's with the volume's mode", open,
       Volume{.owner = other, .group = other, .permissions = 0755}, false,
       PrivateFolderError::NotTheUsers},
      {"the user's with the volume's mode, holding a file",
       open,
       {},
       true,
       std::make_error_code(std::errc::file_exists)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFileSystem faulty;
    const FolderHandle out = HoldOut(faulty, c.volume);
    ASSERT_NE(out, nullptr);
    const Path madePath = out->GetPath() / "made";
    bool modeGiven = false;
    bool looked = false;
    faulty.onOperation = [&](FileOperation operation, const Path& path) {
      faulty.standInVolume = path == madePath ? c.folder.value_or(c.volume) : c.volume;
      modeGiven = modeGiven || (operation == FileOperation::Mode && path == madePath);
      if (c.holdsAFile && operation == FileOperation::Inspect && path == madePath &&
          !std::exchange(looked, true)) {
        WriteTextFile(folder / "out/made/kept", "the user's");
      }
    };
    std::error_code error;
    const FolderHandle made = faulty.CreatePrivateFolder(*out, "made", error);
    faulty.onOperation = nullptr;
    EXPECT_EQ(error, c.error) << error.message();
    EXPECT_THAT(folder.Names("out"), ElementsAre("made"));
    if (c.error) {
      EXPECT_EQ(made, nullptr);
      EXPECT_FALSE(modeGiven) << "the folder put at the name was given a mode";
      EXPECT_EQ(folder.Names("out/made"),
                c.holdsAFile ? std::vector<std::string>{"kept"} : std::vector<std::string>{});
    } else {
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->Status().permissions, c.given);
      EXPECT_EQ(static_cast<uint32_t>(fs::status(folder / "out/made").permissions()), c.given);
      EXPECT_TRUE(faulty.RemoveAll(made->GetPath()));
      EXPECT_THAT(folder.Names("out"), IsEmpty());
    }
    fs::remove_all(folder / "out");
  }
}

// Whether this process holds `file` open by any descriptor. Without /proc, as nobody can tell.
std::optional<bool> IsOpenHere(const struct stat& file) {
  std::error_code error;
  fs::directory_iterator descriptors("/proc/self/fd", error);
  if (error) return std::nullopt;
  for (const auto& entry : descriptors) {
    struct stat status {};
    if (fstat(std::atoi(entry.path().filename().c_str()), &status) == 0 &&
        status.st_dev == file.st_dev && status.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

// The file that asks the volume is closed before it is removed: FUSE and NFS keep a file removed
// while it is open under a hidden name of their own, beside the output, until it is closed.
TEST_F(HeldFolderTest, TheFileThatAsksTheVolumeIsClosedBeforeItIsRemoved) {
  class Steps final : public FolderSteps {
   public:
    // Every folder comes back as somebody else's, so that the volume is asked.
    int Inspect(int descriptor, const Path& path, struct stat& status) override {
      if (FolderSteps::Inspect(descriptor, path, status) != 0) return -1;
      if (S_ISDIR(status.st_mode)) status.st_uid = geteuid() + 1;
      return 0;
    }
    int RemoveFile(int parent, const char* name, const Path& path) override {
      struct stat removed {};
      if (fstatat(parent, name, &removed, AT_SYMLINK_NOFOLLOW) == 0) {
        ++removals;
        const std::optional<bool> open = IsOpenHere(removed);
        if (!open) noProc = true;
        if (open.value_or(false)) ++removedWhileOpen;
      }
      return FolderSteps::RemoveFile(parent, name, path);
    }

    int removals = 0;
    int removedWhileOpen = 0;
    bool noProc = false;
  };
  fs::create_directories(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  Steps steps;
  std::error_code error;
  EXPECT_EQ(CreateHeldPrivateFolder(*out, Path("work"), steps, error), nullptr);
  if (steps.noProc) GTEST_SKIP() << "without /proc nobody can tell what is open";
  EXPECT_EQ(error, std::error_code(PrivateFolderError::NotTheUsers));
  EXPECT_EQ(steps.removals, 1);
  EXPECT_EQ(steps.removedWhileOpen, 0);
  EXPECT_FALSE(fs::exists(folder / "out/work.probe"));
}

// What can't be read of a new folder, or asked of its volume, leaves the folder not taken: it is
// taken away again, the file that asked too, and the reason is the system's, which draws no other
// name.
TEST_F(HeldFolderTest, AFolderThatCanNotBeReadOrJudgedIsTakenAwayWithTheSystemsReason) {
  const struct {
    const char* what;
    FileFault fault;
    std::optional<FaultyFileSystem::Volume> volume;
  } cases[] = {
      {"the folder can't be read", {.operation = FileOperation::Read, .fileName = "made"}, {}},
      {"the volume can't be asked",
       {.operation = FileOperation::Mode, .fileName = "made.probe"},
       FaultyFileSystem::Volume::OfAnotherUser()},
      // Where the volume makes every folder open, as it made the new one.
      {"the folder that asks can't be made",
       {.operation = FileOperation::Create, .fileName = "made.probe-folder"},
       FaultyFileSystem::Volume::MakingFoldersWith(0755)},
      {"the folder that asks can't be looked at",
       {.operation = FileOperation::Inspect, .fileName = "made.probe-folder"},
       FaultyFileSystem::Volume::MakingFoldersWith(0755)},
      {"the open folder can't be given its mode",
       {.operation = FileOperation::Mode, .fileName = "made"},
       FaultyFileSystem::Volume::MakingFoldersWith(0755)},
      {"the open folder can't be looked at once it has its mode",
       {.operation = FileOperation::Inspect, .fileName = "made", .nth = 2},
       FaultyFileSystem::Volume::MakingFoldersWith(0755)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFileSystem faulty;
    const FolderHandle out = HoldOut(faulty, c.volume);
    ASSERT_NE(out, nullptr);
    faulty.Inject(c.fault);
    std::error_code error;
    EXPECT_EQ(faulty.CreatePrivateFolder(*out, "made", error), nullptr);
    EXPECT_EQ(faulty.FailureCount(), 1u);
    EXPECT_EQ(error, std::errc::io_error) << error.message();
    EXPECT_THAT(folder.Names("out"), IsEmpty());
    fs::remove_all(folder / "out");
  }
}

// Without /proc, as in a chroot or a sandbox, a user who is not root still makes a private folder
// under a umask that takes the owner's right to read it, which can only be reached until it has its
// mode.
TEST_F(HeldFolderTest, AFolderThatCanOnlyBeReachedGetsItsModeWithoutProc) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root may have a view of the volumes of its own";
  fs::permissions(folder.Root(), fs::perms::others_exec, fs::perm_options::add);
  const std::string out = MakeFolder(folder / "out", 0700, kOtherUser);
  // What a child exits with where it is refused that view.
  constexpr int kNoView = 3;
  for (const mode_t mask : {mode_t{0400}, mode_t{0477}}) {
    SCOPED_TRACE(mask);
    const int status = WaitFor(StartChild([&] {
      if (!HideProc()) std::_Exit(kNoView);
      if (!Become(kOtherUser)) return false;
      const FolderHandle held = disk.OpenFolder(out);
      if (held == nullptr) return false;
      const mode_t before = umask(mask);
      const FolderHandle made = MakePrivate(disk, *held, "made");
      umask(before);
      return made != nullptr && made->Status().permissions == 0700u &&
             made->Status().owner == kOtherUser &&
             disk.CreateDirectory(made->GetPath() / "inside") && disk.RemoveAll(made->GetPath());
    }));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoView) {
      GTEST_SKIP() << "the system refused a view of the volumes without /proc";
    }
    EXPECT_EQ(status, 0) << "no private folder was made";
    EXPECT_THAT(folder.Names("out"), IsEmpty());
  }
}

// A folder that holds something when it is opened is not the one that was made, whoever's it is:
// it is left as it is, its mode too, and its name is taken to be somebody else's. The umasks make
// it one that may be read, and one that a user who is not root can only reach before its mode is
// changed.
TEST_F(HeldFolderTest, AFolderThatHoldsSomethingIsLeftAsItIs) {
  fs::create_directory(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  const std::string made = folder / "out/made";
  for (const mode_t mask : {mode_t{0277}, mode_t{0477}}) {
    SCOPED_TRACE(mask);
    const auto mode = static_cast<fs::perms>(0700 & ~mask);
    FaultyFileSystem faulty;
    // Before the folder is looked at, and given its mode.
    bool filled = false;
    faulty.onOperation = [&](FileOperation operation, const Path& path) {
      if (operation == FileOperation::Inspect && path == made && !std::exchange(filled, true)) {
        fs::permissions(made, fs::perms::owner_all);
        WriteTextFile(made + "/somebody's", "");
        fs::permissions(made, mode);
      }
    };
    const mode_t before = umask(mask);
    std::error_code error;
    const FolderHandle held = faulty.CreatePrivateFolder(*out, "made", error);
    umask(before);
    EXPECT_TRUE(filled);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(error, std::errc::file_exists) << error.message();
    EXPECT_EQ(fs::status(made).permissions(), mode);
    fs::permissions(made, fs::perms::owner_all);
    EXPECT_THAT(folder.Names("out/made"), ElementsAre("somebody's"));
    fs::remove_all(made);
  }
}

// A path below a held folder is reached through it, and is not normalized by its names again: a
// link before a ".." in it that is changed since leads nowhere else.
TEST_F(HeldFolderTest, APathBelowAHeldFolderIsNotNormalizedByItsNamesAgain) {
  fs::create_directories(folder / "shared/real/deep");
  fs::create_directory_symlink("real/deep", folder / "shared/link");
  const FolderHandle out = disk.OpenFolder(folder / "shared/link/..");
  ASSERT_NE(out, nullptr);
  const FolderHandle work = MakePrivate(disk, *out, "work");
  ASSERT_NE(work, nullptr);
  fs::remove(folder / "shared/link");
  fs::create_directory(folder / "shared/link");
  const Path normal = disk.Normalize(work->GetPath() / "model");
  EXPECT_EQ(normal, work->GetPath() / "model");
  EXPECT_TRUE(disk.CreateDirectory(normal));
  EXPECT_THAT(folder.Names("shared/real/work"), ElementsAre("model"));
  EXPECT_THAT(folder.Names("shared"), ElementsAre("link", "real"));
  EXPECT_TRUE(disk.RemoveAll(work->GetPath()));
}

// A folder that gives its group to what is made in it, as a project's folder of mode 2770 does,
// gives its new folders the set-group-id bit too, which lets the group in no more than before.
TEST_F(HeldFolderTest, APrivateFolderIsMadeInAFolderThatGivesItsGroupToWhatIsMadeInIt) {
  const std::string project = MakeFolder(folder / "project", 02770, geteuid());
  struct stat status {};
  ASSERT_EQ(stat(project.c_str(), &status), 0);
  if ((status.st_mode & S_ISGID) == 0) GTEST_SKIP() << "the system kept no set-group-id bit";
  const FolderHandle out = disk.OpenFolder(project);
  ASSERT_NE(out, nullptr);
  const FolderHandle made = MakePrivate(disk, *out, "made");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Status().permissions & 0777, 0700u);
  EXPECT_EQ(made->Status().owner, geteuid());
}

// What a planter does in a sticky folder that anybody may write: make a link on the way to a
// folder, which the caller's walk must not follow.
TEST_F(HeldFolderTest, OpenFolderFollowsALinkOnlyWhereItsFolderLetsItBeTrusted) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the users who plant the links";
  constexpr uid_t kCaller = kOtherUser;
  constexpr uid_t kPlanter = kSecondUser;
  const std::string shared = MakeFolder(folder / "shared", 01777, 0);
  const std::string groupShared = MakeFolder(folder / "group", 01770, 0);
  ASSERT_EQ(chown(groupShared.c_str(), 0, kCaller), 0);
  const std::string theirs = MakeFolder(folder / "theirs", 0755, kPlanter);
  const std::string target = MakeFolder(folder / "target", 0755, 0);
  MakeFolder(target + "/sub", 0755, 0);
  const std::string home = MakeFolder(folder / "home", 0755, kCaller);
  ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0);

  const struct {
    const std::string& linkFolder;
    uid_t linkOwner;
    uid_t caller;
    bool followed;
  } cases[] = {
      {shared, kPlanter, kCaller, false},
      {shared, kPlanter, 0, false},
      {groupShared, kPlanter, kCaller, false},
      {shared, kCaller, kCaller, true},
      {shared, 0, kCaller, true},  // the folder's owner's
      {theirs, kPlanter, kCaller, true},
      {theirs, kPlanter, 0, true},
  };
  for (const auto& c : cases) {
    const std::string link = c.linkFolder + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    GiveTo(link, c.linkOwner);
    // The caller's own link, in a folder of the caller's, that leads to the planted one.
    const std::string hop = home + "/hop";
    ASSERT_EQ(symlink(link.c_str(), hop.c_str()), 0);
    GiveTo(hop, c.caller);
    const struct {
      std::string path;
      const char* reached;
    } ways[] = {{link, ""}, {link + "/sub", "/sub"}, {hop, ""}, {hop + "/sub/..", ""}};
    for (const auto& way : ways) {
      SCOPED_TRACE(testing::Message() << way.path << " of " << c.linkOwner << " for " << c.caller);
      const ino_t reached = fs::status(target + way.reached).type() == fs::file_type::directory
                                ? InodeOf(target + way.reached)
                                : 0;
      const auto reaches = [&] {
        // Once the folder is held, the path is no longer normalized by its names.
        const Path normal = FileSystem::Default().Normalize(way.path);
        const FolderHandle held = FileSystem::Default().OpenFolder(way.path);
        if (held == nullptr) return !c.followed;
        return c.followed && held->GetPath() == normal && held->Status().inode == reached;
      };
      EXPECT_TRUE(As(c.caller, reaches));
    }
    fs::remove(link);
    fs::remove(hop);
  }
}

bool EndsWithName(const std::string& path, const std::string& name) {
  return path == name || (path.size() > name.size() && path.ends_with("/" + name));
}

// The removal reads the folder, finds the subfolder, and is about to open it, when somebody puts a
// link to another folder in its place.
TEST_F(HeldFolderTest, ASubfolderSwappedForALinkDuringTheRemovalLeadsItNowhereElse) {
  WriteTextFile(folder / "elsewhere/precious", "x");
  fs::create_directory(folder / "out");
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "a held private folder" : "a path");
    const std::string tree = folder / "out/tree";
    const FolderHandle out = disk.OpenFolder(folder / "out");
    const FolderHandle made = held ? MakePrivate(disk, *out, "tree") : nullptr;
    if (held) {
      MakeThrough(disk, tree + "/sub/inner");
      MakeThrough(disk, tree + "/file");
    } else {
      WriteTextFile(tree + "/sub/inner", "x");
      WriteTextFile(tree + "/file", "x");
    }

    bool swapped = false;
    const std::optional<bool> removed =
        RunTraced([&] { return disk.RemoveAll(tree); },
                  [&](const std::string& path) {
                    if (swapped || !EndsWithName(path, "sub")) {
                      return 0;
                    }
                    fs::rename(tree + "/sub", folder / "aside");
                    fs::create_directory_symlink(folder / "elsewhere", tree + "/sub");
                    swapped = true;
                    return 0;
                  });
    if (!removed) GTEST_SKIP() << "this process may not trace a child of its own";
    EXPECT_TRUE(swapped);
    EXPECT_THAT(folder.Names("elsewhere"), ElementsAre("precious"));
    EXPECT_THAT(folder.Names("aside"), ElementsAre("inner"));
    if (held) {
      // The link was not made there, and stays, as does the folder that holds it.
      EXPECT_FALSE(*removed);
      EXPECT_THAT(folder.Names("out/tree"), ElementsAre("sub"));
      fs::remove_all(tree);
    } else {
      EXPECT_TRUE(*removed);
    }
    EXPECT_THAT(folder.Names("out"), IsEmpty());
    fs::remove_all(folder / "aside");
  }
}

// A volume may serve a folder's listing from a cache that it read while the folder was empty, even
// to a descriptor opened later, as sshfs does. What was made in a private folder goes all the same,
// by its names: files, folders and a file in them, a folder renamed with what is in it, a file
// staged beside its target and renamed into its place, and one renamed in; one renamed out is left
// where it went. A folder swapped for a link
// leads nowhere else, and the link, which was not made there, stays with the folder that holds it.
TEST_F(HeldFolderTest, WhatWasMadeInAPrivateFolderGoesWhereItsListingShowsNothing) {
  if (!kCanFailCalls) GTEST_SKIP() << "a traced call is changed only on x86-64";
  WriteTextFile(folder / "elsewhere/deeper/inner", "precious");
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "a folder swapped for a link" : "as made");
    WriteTextFile(folder / "out/incoming", "x");
    const auto makeAndRemove = [&] {
      const FolderHandle out = disk.OpenFolder(folder / "out");
      const FolderHandle work = out == nullptr ? nullptr : MakePrivate(disk, *out, "work");
      if (work == nullptr) return false;
      const Path path = work->GetPath();
      const auto make = [&](const Path& name) {
        const FileHandle file = disk.NewFile(path / name);
        return file->OpenForWrite(/*create=*/true, /*truncate=*/false) == FileState::OpenForWrite &&
               file->Close();
      };
      StagedFile staged(disk, path / "stream.zrs");
      File* const stream = staged.Create();
      const bool made =
          make("file") && disk.CreateDirectories(path / "sub/deeper") && make("sub/deeper/inner") &&
          disk.CreateDirectories(path / "staging/deeper") && make("staging/deeper/inner") &&
          disk.Rename(path / "staging", path / "unpacked") &&
          disk.NewFile(path / "unpacked/deeper/inner")->OpenForRead(false) ==
              FileState::OpenForRead &&
          make("leaving") && disk.Rename(path / "leaving", out->GetPath() / "left") &&
          disk.Rename(out->GetPath() / "incoming", path / "moved") && stream != nullptr &&
          stream->Write("zrs", 3) == 3 && staged.Close() && staged.Commit();
      if (swapped) {
        fs::rename(folder / "out/work/sub", folder / "aside");
        fs::create_directory_symlink(folder / "elsewhere", folder / "out/work/sub");
      }
      return made && disk.RemoveAll(path);
    };
    const std::optional<bool> removed = RunTraced(
        makeAndRemove, [](const std::string&) { return 0; }, Listings::Empty);
    if (!removed) GTEST_SKIP() << "this process may not trace a child of its own";
    EXPECT_EQ(*removed, !swapped);
    if (swapped) {
      EXPECT_THAT(folder.Names("out"), ElementsAre("left", "work"));
      EXPECT_THAT(folder.Names("out/work"), ElementsAre("sub"));
      EXPECT_THAT(folder.Names("aside/deeper"), ElementsAre("inner"));
    } else {
      EXPECT_THAT(folder.Names("out"), ElementsAre("left"));
    }
    EXPECT_EQ(ReadTextFile(folder / "elsewhere/deeper/inner"), "precious");
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "aside");
  }
}

// Below a private folder only what was made there is used, and each only while its name still
// names it. Files of somebody else's put at names there, one of them in place of a file that was
// made, made right after it was removed so that many volumes give it the number of the inode that
// was freed, and a FIFO are neither opened, looked at, replaced nor removed, and nothing waits on
// the FIFO; a name that was made and is gone is made again. What is made there lets nobody but the
// user in, whatever the umask.
TEST_F(HeldFolderTest, BelowAPrivateFolderOnlyWhatWasMadeThereIsUsed) {
  fs::create_directories(folder / "out");
  fs::create_directories(folder / "kept");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  const mode_t mask = umask(022);
  const ScopeExit restoreMask([&] { umask(mask); });
  const FolderHandle work = MakePrivate(disk, *out, "work");
  ASSERT_NE(work, nullptr);
  const Path path = work->GetPath();
  const std::string there = folder / "out/work";
  MakeThrough(disk, path / "made");
  MakeThrough(disk, path / "replaced");
  EXPECT_TRUE(disk.CreateDirectory(path / "folder"));
  EXPECT_EQ(disk.Inspect(path / "made").permissions, 0600u);
  EXPECT_EQ(disk.Inspect(path / "folder").permissions, 0700u);

  // Each kept by its owner through a link of its own elsewhere.
  const std::vector<std::string> planted = {"found", "replaced", "folder/inner"};
  const auto in = [&](const std::string& name) { return (fs::path(there) / name).string(); };
  for (const std::string& name : planted) {
    fs::remove(in(name));
    PlantLinked(folder / ("kept/" + fs::path(name).filename().string()), in(name), SomebodyElse());
  }
  fs::create_directory(there + "/planted");
  ASSERT_EQ(mkfifo((there + "/fifo").c_str(), 0666), 0);
  std::vector<std::string> before;
  for (const std::string& name : planted) before.push_back(Planted(in(name)));

  for (const char* name : {"found", "replaced", "folder/inner", "planted/new", "fifo"}) {
    SCOPED_TRACE(name);
    const Path file = path / name;
    // Nothing waits on what is there, whatever it is.
    const std::optional<bool> refused = WithinSeconds(10, [&] {
      return disk.NewFile(file)->OpenForRead(false) != FileState::OpenForRead &&
             disk.NewFile(file)->OpenForWrite(/*create=*/true, /*truncate=*/true) !=
                 FileState::OpenForWrite &&
             disk.NewFile(file)->OpenExistingForWrite() != FileState::OpenForWrite &&
             disk.NewFile(file)->CreateNew() != FileState::OpenForWrite;
    });
    EXPECT_EQ(refused, std::optional<bool>(true));
    EXPECT_EQ(disk.Inspect(file).kind, FileKind::Missing);
    EXPECT_FALSE(disk.Exists(file));
    EXPECT_FALSE(disk.MayWrite(file));
    EXPECT_FALSE(disk.Rename(path / "made", file));
    EXPECT_FALSE(Succeeds([&] { return disk.Remove(file); }));
    EXPECT_FALSE(disk.RemoveAll(file));
  }
  EXPECT_FALSE(disk.CreateDirectories(path / "planted/deeper"));
  EXPECT_FALSE(disk.CreateDirectory(path / "planted"));

  // What was made is used, replaced by what is renamed over it, and made again once it is gone.
  MakeThrough(disk, path / "next");
  EXPECT_TRUE(disk.Rename(path / "next", path / "made"));
  const FileHandle made = disk.NewFile(path / "made");
  EXPECT_EQ(made->OpenForWrite(/*create=*/true, /*truncate=*/true), FileState::OpenForWrite);
  made->Close();
  fs::remove(there + "/made");
  EXPECT_EQ(disk.NewFile(path / "made")->OpenForWrite(/*create=*/true, /*truncate=*/false),
            FileState::OpenForWrite);
  EXPECT_EQ(disk.Inspect(path / "made").kind, FileKind::Regular);

  // The removal takes only what was made.
  EXPECT_FALSE(disk.RemoveAll(path));
  EXPECT_THAT(folder.Names("out/work"),
              ElementsAre("fifo", "folder", "found", "planted", "replaced"));
  EXPECT_THAT(folder.Names("out/work/folder"), ElementsAre("inner"));
  for (size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(Planted(in(planted[i])), before[i]) << planted[i];
    EXPECT_EQ(ReadTextFile(in(planted[i])), "theirs") << planted[i];
  }
}

// A volume that has its own server open a name, as sshfs, passes no O_NONBLOCK on, and shows the
// file that it saw last at the name. A FIFO put on the server's side in place of a file that was
// made keeps nobody waiting who reads the file, and gives nothing to be read.
TEST_F(HeldFolderTest, AFifoPutOnTheServersSideInPlaceOfAMadeFileKeepsNobodyWaiting) {
  constexpr int kSecondsToRead = 10;
  constexpr useconds_t kPause = 200'000;
  std::string whyNot;
  const auto volume = MountedVolume::Mount(VolumeKind::Sshfs, "", whyNot);
  if (volume == nullptr) GTEST_SKIP() << "no sshfs volume can be mounted here: " << whyNot;
  const FolderHandle out = disk.OpenFolder(Path::FromUtf8(volume->Root()));
  ASSERT_NE(out, nullptr);
  const FolderHandle work = MakePrivate(disk, *out, "work");
  ASSERT_NE(work, nullptr);
  const Path made = work->GetPath() / "made";
  MakeThrough(disk, made);
  ASSERT_EQ(disk.Inspect(made).kind, FileKind::Regular);
  const std::string served = volume->Served() + "/work/made";
  ASSERT_EQ(unlink(served.c_str()), 0);
  ASSERT_EQ(mkfifo(served.c_str(), 0600), 0);

  // A reader that the server keeps waiting is ended by no signal, so once it has had its time the
  // server is let go.
  const pid_t release = StartChild([&] {
    sleep(kSecondsToRead + 1);
    for (;;) {
      const int writer = open(served.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
      usleep(kPause);
    }
    return true;
  });
  const ScopeExit stopRelease([&] {
    kill(release, SIGKILL);
    WaitFor(release);
  });
  const std::optional<bool> readNothing = WithinSeconds(kSecondsToRead, [&] {
    const FileHandle file = disk.NewFile(made);
    char byte = 0;
    return file->OpenForRead(false) != FileState::OpenForRead || file->Read(&byte, 1) == 0;
  });
  EXPECT_EQ(readNothing, std::optional<bool>(true)) << "the reader waited on the FIFO";
}

// A default access list in a private folder that names somebody else gives what is made there a
// mask of nothing, under a umask that would let the group in: the one whom it names can't read it.
TEST_F(HeldFolderTest, WhatIsMadeInAPrivateFolderLetsNobodyElseInWhateverItsDefaultAccessList) {
  fs::create_directories(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  const mode_t mask = umask(027);
  const ScopeExit restoreMask([&] { umask(mask); });
  const FolderHandle work = MakePrivate(disk, *out, "work");
  ASSERT_NE(work, nullptr);
  const std::string there = folder / "out/work";
  const uint32_t other = SomebodyElse();
  const Bytes list = ListLettingIn(other);
  if (!SetDefaultAcl(there, list)) GTEST_SKIP() << "the volume of the tests keeps no access lists";
  MakeThrough(disk, work->GetPath() / "sub/file");
  for (const char* name : {"sub", "sub/file"}) {
    const std::string made = (fs::path(there) / name).string();
    struct stat status {};
    ASSERT_EQ(lstat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u) << name;
    // The group bits of a file with a list are its mask.
    EXPECT_FALSE(AclOf(made).empty()) << name;
  }
  if (CanActAsOtherUser()) {
    // The folder lets them in too, as one that they swapped in would.
    for (const std::string& way : {folder.Root(), folder / "out"}) {
      ASSERT_EQ(chmod(way.c_str(), 0711), 0);
    }
    ASSERT_TRUE(SetAcl(there, list));
    // A file made there as any file is made lets the one whom the list names in.
    const int control = open((there + "/control").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(control, 0);
    close(control);
    ASSERT_TRUE(As(other, [&] { return open((there + "/control").c_str(), O_RDONLY) >= 0; }));
    EXPECT_FALSE(As(other, [&] { return open((there + "/sub/file").c_str(), O_RDONLY) >= 0; }));
    EXPECT_FALSE(As(other, [&] { return opendir((there + "/sub").c_str()) != nullptr; }));
  }
}

// A model made in a private folder and streamed into it, as a conversion does, with the folder on a
// volume that shows every folder as the user's own: there it may be one that somebody else swapped
// in, which looks the same, and a file or a FIFO that they put in it at a name that the conversion
// makes later, or a default access list that they gave it, is the test's to put in. None of it is
// used: the conversion fails cleanly or succeeds without it, nothing waits, nothing of the model is
// in their files, nor in the links that they keep to them, what it made lets nobody else in, and
// its removal leaves what they put there as it was.
TEST_F(HeldFolderTest, AConversionInAPrivateFolderUsesNothingThatSomebodyElsePutThere) {
  const uint32_t other = SomebodyElse();
  const Bytes list = ListLettingIn(other);
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> fifos;
    bool withList = false;
  } cases[] = {
      {"their files at the later names",
       {"_meshes.zri", "_data.zri", "_digest.zri", "_stream_meshes.zrd", "output.zrs"},
       {}},
      {"FIFOs at two names", {}, {"_images.zri", "output.zrs"}},
      {"a default access list that names them", {}, {}, true},
      {"nothing", {}, {}},
  };
  for (const auto& planted : cases) {
    SCOPED_TRACE(planted.what);
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "kept");
    fs::create_directories(folder / "kept");
    const mode_t mask = umask(planted.withList ? 027 : 022);
    const ScopeExit restoreMask([&] { umask(mask); });
    FaultyFileSystem faulty;
    const FolderHandle out = HoldOut(faulty, FaultyFileSystem::Volume::OfTheUser(0700));
    ASSERT_NE(out, nullptr);
    const FolderHandle work = MakePrivate(faulty, *out, "work");
    ASSERT_NE(work, nullptr);
    const std::string there = folder / "out/work";
    const auto in = [&](const std::string& name) { return (fs::path(there) / name).string(); };
    for (const std::string& name : planted.files) {
      PlantLinked(folder / ("kept/" + name), in(name), other);
    }
    for (const std::string& name : planted.fifos) {
      ASSERT_EQ(mkfifo(in(name).c_str(), 0666), 0);
    }
    if (planted.withList && !(SetDefaultAcl(there, list) && SetAcl(there, list))) {
      GTEST_SKIP() << "the volume of the tests keeps no access lists";
    }
    // The way to it is open, so that only what was made keeps them out.
    for (const std::string& way : {folder.Root(), folder / "out"}) {
      ASSERT_EQ(chmod(way.c_str(), 0711), 0);
    }
    std::vector<std::string> theirs = planted.files;
    theirs.insert(theirs.end(), planted.fifos.begin(), planted.fifos.end());
    std::sort(theirs.begin(), theirs.end());
    std::vector<std::string> before;
    for (const std::string& name : theirs) before.push_back(Planted(in(name)));

    // In a child, so that a wait ends the test, not the run; what is made is recorded there.
    const std::optional<bool> done = WithinSeconds(60, [&] {
      bool converted = false;
      try {
        Cache cache = Cache::Create(nullptr, &faulty);
        Model model = cache.CreateModel(work->GetPath().ToUtf8());
        const MeshKey mesh = model.InsertMesh(TestMesh::Grid(4));
        model.InsertInstance(
            {.mesh = mesh, .matrix = model.InsertMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})});
        model.InsertGreyImage(2, 1, Bytes{1, 2});
        model.InsertKeyedData(1, "data", 0);
        model.PrepareStream(1);
        converted = !model.GenerateZrs((work->GetPath() / "output.zrs").ToUtf8()).empty();
      } catch (const std::exception&) {
        converted = false;
      }
      EXPECT_TRUE(converted || !theirs.empty());
      std::vector<std::string> made;
      for (const auto& entry : fs::directory_iterator(there)) {
        const std::string name = entry.path().filename().string();
        if (std::binary_search(theirs.begin(), theirs.end(), name)) continue;
        made.push_back(name);
        struct stat status {};
        EXPECT_EQ(lstat(entry.path().c_str(), &status), 0) << name;
        // With a list, the group bits are its mask, which limits whom it names.
        EXPECT_EQ(status.st_mode & 077, 0u) << name;
        if (planted.withList && CanActAsOtherUser()) {
          EXPECT_FALSE(As(other, [&] { return open(entry.path().c_str(), O_RDONLY) >= 0; }))
              << name;
        }
      }
      EXPECT_EQ(converted, std::find(made.begin(), made.end(), "output.zrs") != made.end());
      EXPECT_EQ(faulty.RemoveAll(work->GetPath()), theirs.empty());
      return !testing::Test::HasFailure();
    });
    EXPECT_EQ(done, std::optional<bool>(true));
    if (theirs.empty()) {
      EXPECT_THAT(folder.Names("out"), IsEmpty());
    } else {
      EXPECT_EQ(folder.Names("out/work"), theirs);
    }
    for (size_t i = 0; i < theirs.size(); ++i) {
      EXPECT_EQ(Planted(in(theirs[i])), before[i]) << theirs[i];
    }
    for (const std::string& name : planted.files) {
      EXPECT_EQ(ReadTextFile(folder / ("kept/" + name)), "theirs") << name;
    }
  }
}

// The names in `folder`, sorted, and what each is: a folder by its owner, mode and entries, a file
// by its text, a link by where it leads.
std::vector<std::string> Describe(const std::string& folder) {
  std::vector<std::string> described;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    std::string what = entry.path().filename().string() + " " + std::to_string(status.st_uid) +
                       " " + std::to_string(status.st_mode & 07777);
    if (S_ISLNK(status.st_mode)) {
      what += " -> " + fs::read_symlink(path).string();
    } else if (S_ISREG(status.st_mode)) {
      what += " " + ReadTextFile(path);
    } else if (S_ISDIR(status.st_mode) && entry.path().filename() != "lost+found") {
      what += " {";
      for (const std::string& inner : Describe(path)) what += inner + ";";
      what += "}";
    }
    described.push_back(what);
  }
  std::sort(described.begin(), described.end());
  return described;
}

// Right after the private folder is made, and before it is opened, another user moves it aside and
// puts in its place a folder of their own, empty or holding a link to a file of the converting
// user's; a folder with the owner and the mode of the one that it is made in, which holds the
// files of others; or a link to a folder of their own. It is made in a folder that both may
// write, which is root's or the other user's. Where the volume keeps owners, on the disk of the
// tests, on one served through FUSE as most of those that keep none are, and on FUSE volumes that
// ignore or refuse a change of mode, each is refused, and nothing that was there is changed,
// followed or taken away.
TEST_F(HeldFolderTest, AFolderSwappedInBeforeItIsOpenedIsRefusedWhereTheVolumeKeepsOwners) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the users of a swap";
  constexpr uid_t kAttacker = kSecondUser;
  enum class SwappedIn {
    TheirEmptyFolder,
    TheirFolderWithALink,
    AFolderLikeTheParent,
    AnEmptyFolderLikeTheParent,
    ALink
  };
  struct Case {
    uid_t user;
    bool attackersParent;
    SwappedIn swappedIn;
    std::error_code refusal;
  };
  const std::error_code notTheUsers = PrivateFolderError::NotTheUsers;
  const std::error_code lost = std::make_error_code(std::errc::file_exists);
  std::vector<Case> cases;
  for (const uid_t user : {uid_t{0}, uid_t{kOtherUser}}) {
    for (const bool attackersParent : {false, true}) {
      cases.push_back({user, attackersParent, SwappedIn::TheirEmptyFolder, notTheUsers});
      cases.push_back({user, attackersParent, SwappedIn::TheirFolderWithALink, notTheUsers});
      cases.push_back({user, attackersParent, SwappedIn::ALink, lost});
    }
    // Root's own, for root: not the folder that was made, though it is root's; and others may
    // enter it, which they could not on one that was made, whether it holds their files yet or not.
    for (const SwappedIn swappedIn :
         {SwappedIn::AFolderLikeTheParent, SwappedIn::AnEmptyFolderLikeTheParent}) {
      cases.push_back({user, false, swappedIn,
                       user == 0 ? std::error_code(PrivateFolderError::NotPrivate) : notTheUsers});
    }
  }

  // So that both users may reach it.
  fs::permissions(folder.Root(), fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(folder / "local");
  const VolumesThatKeepOwners volumes(folder / "local");
  for (const auto& [volumeName, volume, setUp] : volumes.Places()) {
    SCOPED_TRACE("on " + volumeName);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "user " << c.user
                   << (c.attackersParent ? " in the attacker's folder" : " in a shared folder")
                   << ", swapped in " << static_cast<int>(c.swappedIn));
      // What the test puts there is made where its modes can be set, and looked at where it is.
      const std::string parent = volume + "/shared";
      const std::string made = setUp + "/shared";
      const std::string secret = setUp + "/secret";
      MakeFolder(made, 0777, c.attackersParent ? kAttacker : 0);
      WriteTextFile(secret, "the user's");
      GiveTo(secret, c.user);
      const std::string theirs = MakeFolder(made + "/theirs", 0777, kAttacker);
      if (c.swappedIn == SwappedIn::TheirFolderWithALink) {
        fs::create_symlink(volume + "/secret", theirs + "/_digest.zri");
        GiveTo(theirs + "/_digest.zri", kAttacker);
      }
      const bool likeTheParent = c.swappedIn == SwappedIn::AFolderLikeTheParent ||
                                 c.swappedIn == SwappedIn::AnEmptyFolderLikeTheParent;
      if (likeTheParent) MakeFolder(made + "/common", 0777, 0);
      if (c.swappedIn == SwappedIn::AFolderLikeTheParent) {
        WriteTextFile(made + "/common/kept", "somebody's");
      }
      if (c.swappedIn == SwappedIn::ALink) {
        fs::create_directory_symlink(parent + "/theirs", made + "/link");
        GiveTo(made + "/link", kAttacker);
      }
      const std::vector<std::string> before = Describe(made);
      const char* const swappedIn = likeTheParent                     ? "common"
                                    : c.swappedIn == SwappedIn::ALink ? "link"
                                                                      : "theirs";

      bool swapped = false;
      const std::optional<bool> asExpected = RunTraced(
          [&] {
            if (!Become(c.user)) return false;
            const FolderHandle out = disk.OpenFolder(parent);
            std::error_code error;
            const FolderHandle made =
                out == nullptr ? nullptr : disk.CreatePrivateFolder(*out, "work", error);
            if (made == nullptr && error == c.refusal) return true;
            std::fprintf(stderr, "made %d, refused with '%s'\n", made != nullptr,
                         error.message().c_str());
            return false;
          },
          [&](const std::string& path) {
            if (swapped || path != "work") return 0;
            swapped = AsUser(kAttacker, [&] {
              return rename((parent + "/work").c_str(), (parent + "/aside").c_str()) == 0 &&
                     rename((parent + "/" + swappedIn).c_str(), (parent + "/work").c_str()) == 0;
            });
            return 0;
          });
      if (!asExpected) GTEST_SKIP() << "this process may not trace a child of its own";
      EXPECT_TRUE(swapped);
      EXPECT_TRUE(*asExpected);
      // What was swapped in is as it was, under the name of the folder that was made; that folder
      // is where the other user put it, and nothing else is there.
      std::vector<std::string> after;
      for (std::string what : Describe(made)) {
        if (what.starts_with("aside ")) continue;
        if (what.starts_with("work ")) what.replace(0, 4, swappedIn);
        after.push_back(what);
      }
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
      EXPECT_EQ(ReadTextFile(secret), "the user's");
      // Through the volume, so that what it may hold in its caches goes too.
      fs::remove_all(parent);
      fs::remove(volume + "/secret");
    }
  }
  if (!volumes.WhyNot().empty()) GTEST_SKIP() << "not on every volume: " << volumes.WhyNot();
}

// A signal that interrupts a step of the way below a private folder has it taken again, as it
// would an open of the whole path: the file is opened, neither refused nor tried without end.
TEST_F(HeldFolderTest, AnInterruptedStepBelowAPrivateFolderIsTakenAgain) {
  if (!kCanFailCalls) GTEST_SKIP() << "a traced call is failed only on x86-64";
  fs::create_directory(folder / "out");
  const FolderHandle out = disk.OpenFolder(folder / "out");
  ASSERT_NE(out, nullptr);
  const FolderHandle made = MakePrivate(disk, *out, "made");
  ASSERT_NE(made, nullptr);
  MakeThrough(disk, made->GetPath() / "sub/file");

  bool interrupted = false;
  const std::optional<bool> opened = RunTraced(
      [&] {
        return disk.NewFile(made->GetPath() / "sub/file")->OpenForRead(false) ==
               FileState::OpenForRead;
      },
      [&](const std::string& path) {
        if (interrupted || path != "sub") return 0;
        interrupted = true;
        return EINTR;
      });
  if (!opened) GTEST_SKIP() << "this process may not trace a child of its own";
  EXPECT_TRUE(interrupted);
  EXPECT_TRUE(*opened);
}

// Once the text of the current folder has been read, and before the walk opens anything, the folder
// is moved aside, and another one, which anybody may write, is put under its name. A relative path
// is walked from the folder that the process is in: the held folder is named by the text that was
// read, and what is made below it lands in the folder that was held.
TEST_F(HeldFolderTest, ARelativePathIsWalkedFromTheCurrentFolderItself) {
  const auto before = fs::current_path();
  const ScopeExit restore([&] { fs::current_path(before); });
  const std::string current = folder / "current";
  const std::string moved = folder / "moved";
  for (const std::string relative : {"", "work"}) {
    SCOPED_TRACE("'" + relative + "'");
    const std::string below = relative.empty() ? "" : "/" + relative;
    fs::create_directories(current + below);
    fs::current_path(current);
    const ino_t real = InodeOf(current + below);
    bool swapped = false;
    const std::optional<bool> reached = RunTraced(
        [&] {
          const FolderHandle held = disk.OpenFolder(relative);
          return held != nullptr && held->Status().inode == real &&
                 held->GetPath() == current + below &&
                 disk.NewFile(held->GetPath() / "made")->CreateNew() == FileState::OpenForWrite;
        },
        // The open that a walk starts from, from the current folder or from the root.
        [&](const std::string& path) {
          if ((path == "." || path == "/") && !std::exchange(swapped, true)) {
            fs::rename(current, moved);
            MakeFolder(current, 0777, SomebodyElse());
            if (!relative.empty()) MakeFolder(current + below, 0777, SomebodyElse());
          }
          return 0;
        });
    if (!reached) GTEST_SKIP() << "this process may not trace a child of its own";
    EXPECT_TRUE(swapped) << "the walk opened neither the current folder nor the root";
    EXPECT_TRUE(*reached) << "the walk did not reach the folder that the process is in";
    EXPECT_THAT(folder.Names("moved" + below), ElementsAre("made"));
    EXPECT_THAT(folder.Names("current" + below), IsEmpty());
    fs::current_path(before);
    fs::remove_all(current);
    fs::remove_all(moved);
  }
}

}  // namespace
}  // namespace ZR::Store
