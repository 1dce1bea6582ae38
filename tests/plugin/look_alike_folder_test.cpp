// Conversions into somebody else's folder on a volume that shows every file with one owner, who is
// not the one who made it. There a folder that the owner of the output's folder swaps in for the
// temporary one, on the volume's own side, looks through the mount just as the one that was made.
// Whatever that user then puts in it, or however it lets itself in, it gets nothing of the user's,
// nothing hangs, and the conversion leaves nothing of its own.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "plugin/driver.h"
#include "sample/scenes/scenes.h"
#include "store/files/model_file_names.h"
#include "support/access_lists.h"
#include "support/child_process.h"
#include "support/mounted_volume.h"
#include "support/plugin/conversion_test.h"
#include "support/traced_child.h"

namespace ZR::Testing {
namespace {

namespace fs = std::filesystem;

// The owner of the output's folder on the volume's own side, who may rename names in it: neither
// root nor the user converting.
constexpr uint32_t kAttacker = 1000;
// The owner that a volume shows for every file, who is nobody on this machine.
constexpr uint32_t kShownOwner = 1001;
// The name of the stream in the temporary folder, before it takes the output's place.
constexpr const char* kStreamName = "output.zrs";

// A volume that shows every file with one owner, and who converts onto it.
struct LookAlikeVolume {
  std::string name;
  VolumeKind kind;
  std::string options;
  uint32_t user;  // who converts
  // Whether the mode that the volume's own side keeps is the one asked for, also by a change of
  // mode; else only one as closed as that is asked.
  bool honoursChmod = true;
};

void PrintTo(const LookAlikeVolume& volume, std::ostream* out) { *out << volume.name; }

std::vector<LookAlikeVolume> LookAlikeVolumes() {
  const std::string shownAsAnother = fmt::format("force-user={0},force-group={0}", kShownOwner);
  return {
      {"BindfsShowingAnotherOwner", VolumeKind::Bindfs, shownAsAnother, 0},
      {"BindfsShowingAnotherOwnerIgnoringChmod", VolumeKind::Bindfs,
       shownAsAnother + ",chmod-ignore", 0, false},
      {"SshfsShowingAnotherOwner", VolumeKind::Sshfs, fmt::format("uid={0},gid={0}", kShownOwner),
       0},
      // Every file is shown as the converting user's own.
      {"BindfsShowingTheUser", VolumeKind::Bindfs,
       fmt::format("force-user={0},force-group={0}", kOtherUser), kOtherUser},
  };
}

// What the attacker does once it has swapped its folder in.
enum class Attack { Nothing, PlantsFiles, PlantsFifos, LetsItselfIn };

struct AttackCase {
  const char* what;
  Attack attack;
  mode_t umask;  // of the user converting
  // What the conversion must then do: fail, convert, or either, as long as it gives nothing away.
  std::optional<bool> converts;
};

const AttackCase kAttacks[] = {
    // A folder of its own in which nothing more is done gives it nothing.
    {"does nothing more", Attack::Nothing, 077, true},
    {"plants the model's names as its own files", Attack::PlantsFiles, 077, false},
    {"puts FIFOs in place of two of the conversion's files", Attack::PlantsFifos, 077, {}},
    {"gives its folder a default access list that lets it in", Attack::LetsItselfIn, 027, true},
};

// The names of the model's files and of the stream in the temporary folder.
std::vector<std::string> ModelNames() {
  std::vector<std::string> names(Store::kModelFileNames.begin(), Store::kModelFileNames.end());
  names.insert(names.end(), {Store::kOldDigestFileName, kStreamName});
  return names;
}

// Where the attacker puts a FIFO of its own once the conversion has made its file there: a file
// that the conversion writes through the descriptor that made it, and the stream, which is opened
// again by its name and takes the output's place.
const std::vector<std::string> kFifoNames = {Store::kStreamMeshesTocFileName, kStreamName};

// Every path below `root`, relative to it, sorted.
std::set<std::string> Everything(const std::string& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.insert(fs::relative(entry.path(), root));
  }
  return paths;
}

std::optional<struct stat> StatusOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// Whether the attacker can open the file at `path` for reading. A FIFO is not waited on.
bool AttackerCanRead(const std::string& path) {
  return AsUser(kAttacker, [&] {
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return false;
    close(file);
    return true;
  });
}

// How the traced conversion ended, told in memory that the child shares with the test: a child
// that was ended as one that hung tells nothing.
struct Ending {
  bool ended;
  bool converted;
  char lines[4096];  // what it logged
};

class SharedEnding {
 public:
  SharedEnding()
      : ending_(static_cast<Ending*>(mmap(nullptr, sizeof(Ending), PROT_READ | PROT_WRITE,
                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (ending_ == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    *ending_ = {};
  }
  SharedEnding(const SharedEnding&) = delete;
  SharedEnding& operator=(const SharedEnding&) = delete;
  ~SharedEnding() { munmap(ending_, sizeof(Ending)); }

  Ending* operator->() const { return ending_; }

 private:
  Ending* ending_;
};

// Whoever waits to open a FIFO below `root` is let go, once the traced work has had its time and
// until this is destroyed: a volume's server that opens one for the file that was there waits in a
// call that no signal to the converting process ends. Then that process ends as one that hung.
class FifoRelease {
 public:
  explicit FifoRelease(const std::string& root)
      : child_(StartChild([root] {
          sleep(kSecondsAllowed);
          for (;;) {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
              if (!entry.is_fifo(error)) continue;
              const int fifo = open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
              if (fifo >= 0) close(fifo);
            }
            usleep(kPause);
          }
          return true;
        })) {}
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;
  ~FifoRelease() {
    kill(child_, SIGKILL);
    WaitFor(child_);
  }

 private:
  // More than a traced work is given.
  static constexpr unsigned kSecondsAllowed = 11;
  static constexpr useconds_t kPause = 200'000;

  const pid_t child_;
};

class LookAlikeFolder : public ConversionTest, public testing::WithParamInterface<LookAlikeVolume> {
 protected:
  LookAlikeFolder() {
    // A template that puts nothing but the model in the page, which any user may read.
    WriteTextFile(pageTemplate, "<!-- ZR_MODEL_DATA -->");
    fs::permissions(templates.Root(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
  }

  // The whole case, on a volume of its own.
  void Attacked(const MountedVolume& volume, const AttackCase& attackCase, bool page);

  const Entity modelFile = Sample::BuildCube();
  const TempFolder templates;
  const std::string pageTemplate = templates / "page.html";
};

void LookAlikeFolder::Attacked(const MountedVolume& volume, const AttackCase& attackCase,
                               bool page) {
  const LookAlikeVolume& lookAlike = GetParam();
  const auto& [what, attack, umaskOfUser, converts] = attackCase;
  // On the volume's own side: the output's folder and one in which the attacker keeps links to
  // what it plants, and the empty folder that it swaps in, as it would be made.
  const std::string& served = volume.Served();
  const std::string outputFolder = served + "/shared";
  const std::string kept = served + "/kept";
  const std::string theirs = outputFolder + "/theirs";
  for (const std::string& path : {outputFolder, kept}) {
    fs::create_directory(path);
    ASSERT_EQ(chown(path.c_str(), kAttacker, kAttacker), 0);
  }
  ASSERT_EQ(chmod(outputFolder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(kept.c_str(), 0700), 0);
  ASSERT_TRUE(AsUser(kAttacker, [&] { return mkdir(theirs.c_str(), 0700) == 0; }));
  if (attack == Attack::LetsItselfIn) {
    const Bytes lettingItIn = EncodedAcl({{AccessTag::Owner, 7},
                                          {AccessTag::User, 7, kAttacker},
                                          {AccessTag::OwningGroup, 0},
                                          {AccessTag::Mask, 7},
                                          {AccessTag::Others, 0}});
    if (!SetDefaultAcl(theirs, lettingItIn)) {
      GTEST_SKIP() << "this volume's own side keeps no access list: " << std::strerror(errno);
    }
  }
  const std::string name = page ? "page.html" : "model.zrs";
  const std::string target = volume.Root() + "/shared/" + name;
  const std::vector<std::string> modelNames = ModelNames();

  std::string swapped;  // the temporary folder's name, at which the attacker's folder now is
  std::string inSwapped;
  std::map<std::string, ino_t> planted;  // the attacker's files there
  const auto isPlanted = [&](ino_t inode) {
    return std::ranges::any_of(planted, [&](const auto& file) { return file.second == inode; });
  };
  // Makes the attacker's own file at `plantedName`, open to all, and keeps a link to it.
  const auto plant = [&](const std::string& plantedName, bool fifo) {
    const std::string file = inSwapped + '/' + plantedName;
    EXPECT_TRUE(AsUser(
        kAttacker,
        [&] {
          umask(0);
          if (fifo) {
            // In place of the conversion's own file.
            if ((unlink(file.c_str()) != 0 && errno != ENOENT) || mkfifo(file.c_str(), 0666) != 0) {
              return false;
            }
          } else {
            const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (made < 0) return false;
            close(made);
          }
          return link(file.c_str(), (kept + '/' + plantedName).c_str()) == 0;
        }))
        << "the attacker could not plant " << plantedName;
    if (const std::optional<struct stat> status = StatusOf(file)) {
      planted[plantedName] = status->st_ino;
    }
  };
  std::set<std::string> readable;  // what the attacker could open there, not its own
  const SharedEnding ending;
  std::optional<FifoRelease> release;
  if (attack == Attack::PlantsFifos) release.emplace(served);
  const std::optional<bool> traced = RunTraced(
      [&] {
        umask(umaskOfUser);
        if (!Become(lookAlike.user)) return false;
        ending->converted = RunConversion({plugin.hostModule, std::malloc, std::free},
                                          {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0,
                                           const_cast<char*>(pageTemplate.c_str())},
                                          {}, logger);
        std::string lines;
        for (const std::string& line : logger.lines) lines += line + '\n';
        lines.copy(ending->lines, sizeof(ending->lines) - 1);
        ending->ended = true;
        return true;
      },
      [&](const std::string& path) {
        if (path.find('/') != std::string::npos || path == "." || path == "theirs") return 0;
        if (swapped.empty()) {
          // The first open of a folder that the conversion made in the output's folder: the
          // attacker exchanges it with its own before the call runs.
          const std::string there = outputFolder + '/' + path;
          const std::optional<struct stat> status = StatusOf(there);
          if (!status || !S_ISDIR(status->st_mode) || status->st_uid == kAttacker) return 0;
          swapped = path;
          inSwapped = there;
          EXPECT_TRUE(AsUser(kAttacker, [&] {
            return renameat2(AT_FDCWD, there.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE) ==
                   0;
          })) << "the attacker could not exchange the folders";
          return 0;
        }
        if (path == swapped) return 0;
        if (attack == Attack::PlantsFiles && planted.empty() &&
            std::ranges::find(modelNames, path) != modelNames.end()) {
          // At the first open of one of the model's files, before it runs.
          for (const std::string& modelName : modelNames) plant(modelName, false);
        }
        if (attack == Attack::PlantsFifos) {
          // At any open once the conversion's file is there.
          for (const std::string& fifoName : kFifoNames) {
            const std::optional<struct stat> status =
                StatusOf(fmt::format("{}/{}", inSwapped, fifoName));
            if (!planted.contains(fifoName) && status && S_ISREG(status->st_mode)) {
              plant(fifoName, true);
            }
          }
        }
        // Whatever is there that is not the attacker's own is closed to it.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(inSwapped, error)) {
          const std::optional<struct stat> status = StatusOf(entry.path());
          if ((!status || !isPlanted(status->st_ino)) && AttackerCanRead(entry.path())) {
            readable.insert(entry.path().filename());
          }
        }
        return 0;
      });
  release.reset();
  if (!traced) GTEST_SKIP() << "this process may not trace a child of its own";
  ASSERT_FALSE(swapped.empty()) << "the temporary folder was not opened";
  SCOPED_TRACE(fmt::format("the conversion {}, and logged: {}",
                           !ending->ended      ? "did not end"
                           : ending->converted ? "converted"
                                               : "failed",
                           ending->lines));
  EXPECT_TRUE(*traced && ending->ended)
      << "the conversion did not end in the time allowed: it hung, or died";
  if (ending->ended && converts) {
    EXPECT_EQ(ending->converted, *converts);
  }
  if (attack == Attack::PlantsFifos) {
    EXPECT_FALSE(planted.empty()) << "the conversion made none of the files to put a FIFO for";
  }

  EXPECT_THAT(readable, testing::IsEmpty())
      << "the attacker could open these of the user's while the conversion ran";
  // What the conversion did to the attacker's files: wrote into them, or took them away.
  std::map<std::string, std::string> touched;
  for (const auto& [plantedName, inode] : planted) {
    const std::optional<struct stat> link = StatusOf(fmt::format("{}/{}", kept, plantedName));
    const std::optional<struct stat> atItsName =
        StatusOf(fmt::format("{}/{}", inSwapped, plantedName));
    if (!link || link->st_size != 0) {
      touched[plantedName] = fmt::format("{} bytes of the model", link ? link->st_size : -1);
    } else if (!atItsName || atItsName->st_ino != inode) {
      touched[plantedName] = "removed or replaced";
    }
  }
  EXPECT_THAT(touched, testing::IsEmpty()) << "the conversion used the attacker's files";

  const std::string output = outputFolder + '/' + name;
  const std::optional<struct stat> outputStatus = StatusOf(output);
  if (ending->converted && outputStatus) {
    EXPECT_FALSE(isPlanted(outputStatus->st_ino)) << "the output is a file that the attacker made";
    EXPECT_EQ(outputStatus->st_uid, lookAlike.user) << "the output is not the user's";
    const mode_t asked = 0666 & ~umaskOfUser;
    const mode_t mode = outputStatus->st_mode & 07777;
    if (lookAlike.honoursChmod) {
      EXPECT_EQ(mode, asked) << fmt::format("the output is {:04o}", mode);
    } else {
      EXPECT_EQ(mode & ~asked, 0u) << fmt::format("the output is {:04o}", mode);
    }
    EXPECT_THAT(AclOf(output), testing::IsEmpty()) << "the output has an access list";
    EXPECT_FALSE(AttackerCanRead(output)) << "the attacker can read the output";
    if (S_ISREG(outputStatus->st_mode)) ExpectTheCubeAt(output, page);
  } else {
    EXPECT_FALSE(outputStatus.has_value()) << "a failed conversion left an output";
  }

  // On the volume's own side only the attacker's own stays, with the output where there is one.
  // The folder that the conversion made may stay where the attacker put it, empty; the attacker's
  // may go where nothing was planted in it, as the conversion took it for its own.
  std::set<std::string> expected = {"kept", "shared"};
  if (ending->converted) expected.insert("shared/" + name);
  for (const auto& [plantedName, inode] : planted) {
    expected.insert("kept/" + plantedName);
    expected.insert(fmt::format("shared/{}/{}", swapped, plantedName));
  }
  if (!planted.empty()) expected.insert("shared/" + swapped);
  std::set<std::string> left = Everything(served);
  std::set<std::string> missing;
  std::ranges::set_difference(expected, left, std::inserter(missing, missing.end()));
  left.erase("shared/theirs");
  left.erase("shared/" + swapped);
  for (const std::string& path : expected) left.erase(path);
  EXPECT_THAT(missing, testing::IsEmpty()) << "these of the attacker's are gone";
  EXPECT_THAT(left, testing::IsEmpty()) << "the conversion left these";
  if (fs::exists(theirs)) {
    EXPECT_TRUE(fs::is_empty(theirs)) << "the folder that the conversion made holds something";
  }
}

TEST_P(LookAlikeFolder, GivesWhoeverSwappedItInNothingOfTheUsers) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the attacker and the user";
  for (const AttackCase& attackCase : kAttacks) {
    for (const bool page : {false, true}) {
      SCOPED_TRACE(
          fmt::format("the attacker {}, as {}", attackCase.what, page ? "a page" : "a stream"));
      std::string whyNot;
      const auto volume = MountedVolume::Mount(GetParam().kind, GetParam().options, whyNot);
      if (volume == nullptr) GTEST_SKIP() << "no such volume can be mounted here: " << whyNot;
      Attacked(*volume, attackCase, page);
      if (IsSkipped()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, LookAlikeFolder, testing::ValuesIn(LookAlikeVolumes()),
                         [](const testing::TestParamInfo<LookAlikeVolume>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace ZR::Testing
