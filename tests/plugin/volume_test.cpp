// Conversions onto volumes mounted as users keep files: removable media and shared drives that keep
// no owner or mode, where every file has the mount's whatever made it asks for; remote folders;
// and volumes that behave as network shares and the drives of virtual machines, which keep some of
// it, or keep it as another user's, or ignore or refuse a change of mode.

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "sample/scenes/scenes.h"
#include "support/child_process.h"
#include "support/mounted_volume.h"
#include "support/plugin/conversion_test.h"
#include "support/plugin/reported_volume_type.h"
#include "zr/store/file.h"

namespace ZR::Testing {
namespace {

// A user who is neither root nor the one converting, as the first user of a desktop, for whom a
// USB stick is mounted.
constexpr uint32_t kDesktopUser = 1000;
// Whom a volume that shows every file as one user's shows them as: neither root nor the one
// converting, nor the one who owns the folder on the volume's own side.
constexpr uint32_t kShownUser = 1001;

// Who converts onto a volume.
struct Converter {
  uint32_t user;
  mode_t umask = 022;
};

// A volume, how it is mounted, and who converts onto it.
struct Mounting {
  std::string name;
  VolumeKind kind;
  std::string options;
  std::vector<Converter> converters;
  uint32_t server = 0;  // whose the folder is that sshfs or bindfs shows
  // The type of volume that bindfs stands for, as fstatfs reports it to the conversion; 0 for the
  // volume's own.
  int64_t type = 0;
};

void PrintTo(const Mounting& mounting, std::ostream* out) { *out << mounting.name; }

std::vector<Mounting> Mountings() {
  std::vector<Mounting> mountings;
  for (const VolumeKind kind : {VolumeKind::ExFat, VolumeKind::Ntfs}) {
    const std::string volume = testing::PrintToString(kind);
    // Root's, and every file 0777.
    mountings.push_back({volume + "WithDefaults", kind, "", {{0}}});
    // The converting user's, and every file 0755.
    mountings.push_back({volume + "ForTheConvertingUser",
                         kind,
                         fmt::format("uid={0},gid={0},umask=022", kOtherUser),
                         {{kOtherUser}}});
    // Somebody else's, and every file 0777.
    mountings.push_back({volume + "ForAnotherUser",
                         kind,
                         fmt::format("uid={0},gid={0},umask=000", kDesktopUser),
                         {{0}, {kOtherUser}}});
    // The converting user's, with files that only their owner may read, and folders that anybody
    // may enter.
    mountings.push_back({volume + "WithClosedFilesInOpenFolders",
                         kind,
                         fmt::format("uid={0},gid={0},fmask=0177,dmask=0022", kOtherUser),
                         {{kOtherUser}, {0}}});
  }
  const std::string forTheUser = fmt::format("force-user={0},force-group={0}", kOtherUser);
  const std::string asShown = fmt::format("force-user={0},force-group={0}", kShownUser);
  const std::vector<Mounting> others = {
      // A remote folder, where the server's account is the user's own, or is mapped to it.
      {"SshfsOfTheSameUser", VolumeKind::Sshfs, "", {{0}}},
      {"SshfsMappedToTheUser", VolumeKind::Sshfs, "idmap=user", {{0}}, kOtherUser},
      // Where it is another's and not mapped: every file made there is that account's, with the
      // mode that was asked.
      {"SshfsOfAnotherUser", VolumeKind::Sshfs, "", {{0}}, kOtherUser},
      // Every file shown as one user's, who is not the one who made it, nor whose it is on the
      // server.
      {"SshfsShowingEveryFileAsAnothers",
       VolumeKind::Sshfs,
       fmt::format("uid={0},gid={0}", kShownUser),
       {{0}, {0, 077}}},
      {"BindfsShowingEveryFileAsAnothers", VolumeKind::Bindfs, asShown, {{0}, {0, 077}}},
      {"BindfsShowingEveryFileAsAnothersIgnoringChmod",
       VolumeKind::Bindfs,
       asShown + ",chmod-ignore",
       {{0}, {0, 077}}},
      // An NFS share that gives whatever anybody makes to one anonymous user.
      {"BindfsAsAShareThatSquashesUsers",
       VolumeKind::Bindfs,
       fmt::format("create-for-user={0},create-for-group={0}", kOtherUser),
       {{0}},
       kOtherUser,
       NFS_SUPER_MAGIC},
      // A Windows drive of WSL: every file the user's and 0777, whatever chmod asks, for every
      // user.
      {"BindfsAsAWindowsDriveOfWsl",
       VolumeKind::Bindfs,
       forTheUser + ",perms=0777,chmod-ignore,chown-ignore",
       {{kOtherUser}, {0}, {kSecondUser}},
       0,
       V9FS_MAGIC},
      // A shared folder of VirtualBox: the mount's owner and mode, and chmod refused, where a new
      // file has an old one's owner and mode as it is made.
      {"BindfsAsASharedFolderOfVirtualBox",
       VolumeKind::Bindfs,
       forTheUser + ",perms=0770,chmod-deny,chown-deny",
       {{kOtherUser}, {0}},
       0,
       kVirtualBoxMagic},
      // One that keeps owners and modes but can't change a mode, under a umask that takes away
      // rights of the owner's.
      {"BindfsIgnoringChmod",
       VolumeKind::Bindfs,
       "chmod-ignore",
       {{0, 0277}, {0, 0100}, {0}, {0, 027}}},
      // FAT through fusefat, which has no change of owner or mode at all, and all of it root's.
      {"Fat", VolumeKind::Fat, "allow_other", {{kOtherUser}, {0}}},
  };
  mountings.insert(mountings.end(), others.begin(), others.end());
  return mountings;
}

constexpr std::string_view kPageStart = "<p>";
constexpr std::string_view kPageEnd = "</p>\n";

class Volume : public ConversionTest, public testing::WithParamInterface<Mounting> {
 protected:
  Volume() {
    WriteTextFile(pageTemplate, fmt::format("{}<!-- ZR_MODEL_DATA -->{}", kPageStart, kPageEnd));
    // So that any user may read the template.
    std::filesystem::permissions(
        folder.Root(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
  }

  // What a conversion through the exported function gave.
  struct Outcome {
    bool converted;
    std::string errors;  // on standard error, but for the counts that every walk logs
  };

  // Converts the cube to `path` as the converter, in a child process, from the current folder
  // `from` where one is given.
  Outcome ConvertAs(const Converter& converter, const std::string& path, bool page, int64_t type,
                    const std::string& from = {}) const {
    const std::string errorsFile = folder / "errors";
    const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0) throw std::system_error(errno, std::generic_category(), "open");
    const pid_t child = StartChild([&] {
      umask(converter.umask);
      ReportVolumeType(type);
      return dup2(errors, STDERR_FILENO) >= 0 && Become(converter.user) &&
             (from.empty() || chdir(from.c_str()) == 0) &&
             plugin.use(modelFile.handle, path.c_str(), page ? "HTML" : "ZRS", 0, 0, 0,
                        page ? const_cast<char*>(pageTemplate.c_str()) : nullptr) == 1;
    });
    close(errors);
    Outcome outcome = {.converted = WaitFor(child) == 0, .errors = ReadTextFile(errorsFile)};
    constexpr std::string_view kCounts = "Number of assembly nodes : 1\nNumber of parts : 1\n";
    if (outcome.errors.starts_with(kCounts)) outcome.errors.erase(0, kCounts.size());
    return outcome;
  }

  // The owner, group and mode that a file which the converter makes as `name` gets, as with touch:
  // as the volume shows it, and on the volume's own side where it has one.
  struct Made {
    struct stat shown {};
    struct stat served {};
  };
  static Made NewFileAs(const Converter& converter, MountedVolume& volume,
                        const std::string& name) {
    const std::string path = volume / name;
    EXPECT_TRUE(AsUser(converter.user, [&] {
      umask(converter.umask);
      const int file =
          open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Store::kNewFilePermissions);
      return file >= 0 && close(file) == 0;
    }));
    Made made;
    EXPECT_EQ(lstat(path.c_str(), &made.shown), 0) << path;
    if (!volume.Served().empty()) {
      EXPECT_EQ(lstat((volume.Served() + '/' + name).c_str(), &made.served), 0) << name;
    }
    volume.Clear();
    return made;
  }

  const Entity modelFile = Sample::BuildCube();
  const std::string pageTemplate = folder / "page.html";
};

void ExpectTheSameOwnerAndMode(const struct stat& status, const struct stat& like) {
  EXPECT_EQ(status.st_mode, like.st_mode);
  EXPECT_EQ(status.st_uid, like.st_uid);
  EXPECT_EQ(status.st_gid, like.st_gid);
}

// The whole cube, in a stream that the strict reader takes, alone or in the template's page.
void ExpectTheCubeIn(const std::string& path, bool page) {
  Bytes stream = ReadFile(path);
  if (page) {
    const std::string text(stream.begin(), stream.end());
    ASSERT_TRUE(text.starts_with(kPageStart) && text.ends_with(kPageEnd)) << text.substr(0, 64);
    stream = DecodeBase64(
        text.substr(kPageStart.size(), text.size() - kPageStart.size() - kPageEnd.size()));
  }
  ExpectTheCube(stream);
}

// Nothing more private than the volume gives can be had there, and the output gets the volume's
// owner and mode too, so the conversion goes on in the folder that it made. A new output has the
// owner, group and mode of any new file there, and on the volume's own side its owner and group;
// an earlier one keeps its owner and group there.
TEST_P(Volume, TakesAWholeOutputAndNothingBesideIt) {
  const Mounting& mounting = GetParam();
  std::string whyNot;
  const auto volume =
      MountedVolume::Mount(mounting.kind, mounting.options, whyNot, mounting.server);
  if (volume == nullptr) GTEST_SKIP() << "no such volume can be mounted here: " << whyNot;
  for (const Converter& converter : mounting.converters) {
    const auto& [user, umask] = converter;
    // It is the user's to write on, as a USB stick is.
    ASSERT_TRUE(AsUser(user, [&] { return access(volume->Root().c_str(), W_OK | X_OK) == 0; }));
    for (const bool page : {false, true}) {
      for (const bool earlier : {false, true}) {
        const std::string name = page ? "page.html" : "model.zrs";
        SCOPED_TRACE(fmt::format("{} by {} under umask {:04o}{}", name, user, umask,
                                 earlier ? " over an earlier one" : ""));
        const Made newFile = NewFileAs(converter, *volume, name);
        struct stat earliers {};
        if (earlier) {
          WriteTextFile(*volume / name, "old");
          if (!volume->Served().empty()) {
            ASSERT_EQ(lstat((volume->Served() + '/' + name).c_str(), &earliers), 0);
          }
        }
        const Outcome outcome = ConvertAs(converter, *volume / name, page, mounting.type);
        EXPECT_TRUE(outcome.converted) << "the conversion failed";
        EXPECT_EQ(outcome.errors, "");
        EXPECT_THAT(volume->Names(), testing::ElementsAre(name));
        struct stat status {};
        if (outcome.converted && lstat((*volume / name).c_str(), &status) == 0) {
          ExpectTheCubeIn(*volume / name, page);
          if (!earlier) ExpectTheSameOwnerAndMode(status, newFile.shown);
          // There the mode need not be what the volume shows, nor be kept by it.
          struct stat served {};
          // An earlier one keeps its owner and group there, where root, who may give them,
          // converts.
          const struct stat& like = earlier ? earliers : newFile.served;
          if ((!earlier || user == 0) && !volume->Served().empty()) {
            ASSERT_EQ(lstat((volume->Served() + '/' + name).c_str(), &served), 0);
            EXPECT_EQ(served.st_uid, like.st_uid) << "on the volume's own side";
            EXPECT_EQ(served.st_gid, like.st_gid) << "on the volume's own side";
          }
        }
        volume->Clear();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, Volume, testing::ValuesIn(Mountings()),
                         [](const testing::TestParamInfo<Mounting>& info) {
                           return info.param.name;
                         });

// Volumes that keep owners and modes, but make every folder with a mode of their own that lets
// others in, whatever is asked, as a share that forces a mode on folders does.
std::vector<Mounting> MountingsMakingFoldersOpen() {
  return {
      {"BindfsMakingFolders0755",
       VolumeKind::Bindfs,
       "create-with-perms=gd+rx:od+rx",
       {{kDesktopUser}, {0}, {0, 077}}},
      {"BindfsMakingFolders0777",
       VolumeKind::Bindfs,
       "create-with-perms=gd+rwx:od+rwx",
       {{kDesktopUser}, {0}}},
  };
}

class VolumeMakingFoldersOpen : public Volume {};

// There the temporary folder comes back open to others, as every new folder does, as one made
// beside it to ask the volume shows, and is given the owner's mode: the conversion goes on in it,
// by the output's whole path or one relative to the current folder, and over an earlier output,
// whose mode it keeps. A new output has what any new file there has. Nothing is left beside it.
TEST_P(VolumeMakingFoldersOpen, ConvertsAndLeavesNothingBesideTheOutput) {
  const Mounting& mounting = GetParam();
  std::string whyNot;
  const auto volume = MountedVolume::Mount(mounting.kind, mounting.options, whyNot);
  if (volume == nullptr) GTEST_SKIP() << "no such volume can be mounted here: " << whyNot;
  enum class Output { ByItsPath, Relative, OverAnEarlierOne };
  for (const auto& [user, umask] : mounting.converters) {
    for (const bool page : {false, true}) {
      for (const Output output : {Output::ByItsPath, Output::Relative, Output::OverAnEarlierOne}) {
        const std::string name = page ? "page.html" : "model.zrs";
        SCOPED_TRACE(fmt::format("{} by {} under umask {:04o}, {}", name, user, umask,
                                 static_cast<int>(output)));
        const std::string target = *volume / name;
        constexpr mode_t kEarliersMode = 0640;
        if (output == Output::OverAnEarlierOne) {
          WriteTextFile(target, "old");
          ASSERT_EQ(chown(target.c_str(), user, user), 0);
          ASSERT_EQ(chmod(target.c_str(), kEarliersMode), 0);
        }
        const bool relative = output == Output::Relative;
        const Outcome outcome = ConvertAs({user, umask}, relative ? name : target, page, 0,
                                          relative ? volume->Root() : std::string());
        EXPECT_TRUE(outcome.converted) << "the conversion failed";
        EXPECT_EQ(outcome.errors, "");
        EXPECT_THAT(volume->Names(), testing::ElementsAre(name));
        struct stat status {};
        if (outcome.converted && stat(target.c_str(), &status) == 0) {
          ExpectTheCubeIn(target, page);
          EXPECT_EQ(status.st_uid, user);
          EXPECT_EQ(status.st_mode & 07777,
                    output == Output::OverAnEarlierOne ? kEarliersMode : 0666 & ~umask);
        }
        volume->Clear();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeMakingFoldersOpen,
                         testing::ValuesIn(MountingsMakingFoldersOpen()),
                         [](const testing::TestParamInfo<Mounting>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace ZR::Testing
