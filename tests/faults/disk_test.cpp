// A conversion on a disk that fails gives its whole content or reports the failure.

#include <fmt/core.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>

#include "base/scope_exit.h"
#include "fault_test.h"
#include "scenes.h"
#include "support/access_lists.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"

namespace ZR::Testing {
namespace {

class Disk : public FaultTest {
 protected:
  // The earlier output also lets one more user read it, where the file system keeps access ACLs.
  // False where it keeps none.
  bool PlaceEarlierOutputWithAcl() const {
    PlaceEarlierOutput();
    return SetAcl(output, EncodedAcl({{AccessTag::Owner, 6},
                                      {AccessTag::User, 4, kSecondUser},
                                      {AccessTag::OwningGroup, 4},
                                      {AccessTag::Mask, 4},
                                      {AccessTag::Others, 0}}));
  }

  // Once every operation fails, the removal of the conversion's temporary folder fails too, and
  // the folder stays where it was made: only the process's user may enter it, whatever mode the
  // umask left it. So may the empty file made beside a new output to ask what a new file there
  // gets.
  void TakeAwayThePrivateFolderThatStays() const {
    namespace fs = std::filesystem;
    size_t stayed = 0;
    size_t asked = 0;
    for (const std::string& name : folder.Names()) {
      const fs::file_status status = fs::symlink_status(folder / name);
      if (status.type() == fs::file_type::regular && fs::path(name).extension() == ".writing" &&
          fs::file_size(folder / name) == 0) {
        ++asked;
        fs::remove(folder / name);
        continue;
      }
      if (status.type() != fs::file_type::directory ||
          (status.permissions() & (fs::perms::group_all | fs::perms::others_all)) !=
              fs::perms::none) {
        continue;
      }
      // The folder beside it that asked how the volume makes folders goes with it.
      if (name.ends_with(".probe-folder")) continue;
      ++stayed;
      fs::remove_all(folder / name);
      // With the file and the folder beside it that asked whether the volume keeps owners, and
      // how it makes folders.
      fs::remove(folder / (name + ".probe"));
      fs::remove(folder / (name + ".probe-folder"));
    }
    EXPECT_LE(stayed, 1u);
    EXPECT_LE(asked, 1u);
  }

  void SweepOperations(Scene scene, size_t stride) {
    const StreamContent whole = WholeContent(scene);
    {
      // The new output is told from any other file put at its name, by its open file and by the
      // name, takes the earlier one's mode and ACL, and reaches the disk: these steps fail too.
      Rebuild(scene);
      const bool keepsAcls = PlaceEarlierOutputWithAcl();
      FaultyFileSystem disk;
      EXPECT_TRUE(Convert(output, &disk));
      EXPECT_GT(disk.OperationCount(FileOperation::Status), 0u);
      EXPECT_GT(disk.OperationCount(FileOperation::Inspect), 0u);
      EXPECT_GT(disk.OperationCount(FileOperation::Mode), 0u);
      EXPECT_GT(disk.OperationCount(FileOperation::Sync), 0u);
      if (keepsAcls) {
        EXPECT_GT(disk.OperationCount(FileOperation::AccessList), 0u);
      } else {
        fmt::print("The temporary folder's file system keeps no ACLs: none is swept\n");
      }
      ExpectNothingLeft();
    }
    for (FileFault fault :
         {FileFault{}, FileFault{.shortTransfer = true}, FileFault{.fromThenOn = true}}) {
      SCOPED_TRACE(fault.fromThenOn ? "from then on" : fault.shortTransfer ? "by half" : "once");
      Sweep(stride, [&](size_t nth) {
        Rebuild(scene);
        PlaceEarlierOutputWithAcl();
        FaultyFileSystem disk;
        fault.nth = nth;
        disk.Inject(fault);
        const bool succeeded = Convert(output, &disk);
        if (fault.fromThenOn) TakeAwayThePrivateFolderThatStays();
        return Judge(disk.FailureCount() > 0, succeeded, whole);
      });
    }
  }
};

TEST_F(Disk, Showcase) { SweepOperations(Sample::BuildShowcase, 1); }
TEST_F(Disk, Pictures) { SweepOperations(BuildPictures, 3); }
TEST_F(Disk, LargeMeshes) { SweepOperations(BuildLargeMeshes, 11); }

// Where a conversion takes steps of its own to hold the output's folder and make the temporary
// one: the open of the current folder for a relative output, the change of the folder's mode under
// a umask that takes the owner's rights, the volume's test where the volume keeps no owner, and the
// take-away of a folder that is refused; or to place a new output: the file made in the output's
// folder to ask what a new file there gets. Each of those steps fails in the sweep too, and fails
// the conversion cleanly.
TEST_F(Disk, TheFolderStepsThatOnlySomePlacesTake) {
  namespace fs = std::filesystem;
  const StreamContent whole = WholeContent(Sample::BuildCube);
  FaultyFileSystem plain;
  Rebuild(Sample::BuildCube);
  PlaceEarlierOutput();
  EXPECT_TRUE(Convert(output, &plain));
  ExpectNothingLeft();
  const struct {
    const char* what;
    FileOperation step;  // that only this place takes
    bool relative = false;
    mode_t mask = 0;  // the test's, unless set
    std::optional<FaultyFileSystem::Volume> volume = std::nullopt;
    bool refused = false;  // every conversion fails there
    bool earlierOutput = true;
  } places[] = {
      {"a relative output", FileOperation::Open, true},
      {"umask 0277", FileOperation::Mode, false, 0277},
      {"a volume that keeps no owner", FileOperation::Inspect, false, 0,
       FaultyFileSystem::Volume::OfAnotherUser()},
      {"a volume of a kind that is not known, which refuses a change of mode",
       FileOperation::Inspect, false, 0,
       FaultyFileSystem::Volume{.owner = geteuid() + 1,
                                .group = getegid() + 1,
                                .type = FaultyFileSystem::Volume::kUnknownType,
                                .modeRefusal = ENOSYS}},
      {"a volume that keeps owners and modes, but makes every folder open", FileOperation::Create,
       false, 0, FaultyFileSystem::Volume::MakingFoldersWith(0755)},
      {"a folder whose mode does not hold, on a volume that keeps modes", FileOperation::Remove,
       false, 0,
       FaultyFileSystem::Volume::OfTheUser(0500, EXT4_SUPER_MAGIC).KeepingOwnersAndModes(), true},
      {"a new output", FileOperation::Create, false, 0, std::nullopt, false, false},
  };
  const auto before = fs::current_path();
  for (const auto& place : places) {
    SCOPED_TRACE(place.what);
    if (place.mask != 0 && geteuid() != 0) {
      fmt::print("Only root converts under umask {:04o}: not swept\n", place.mask);
      continue;
    }
    const mode_t mask = place.mask != 0 ? umask(place.mask) : 0;
    const ScopeExit restore([&] {
      if (place.mask != 0) umask(mask);
      fs::current_path(before);
    });
    if (place.relative) fs::current_path(folder.Root());
    const std::string path = place.relative ? "model.zrs" : output;
    const auto attempt = [&](FaultyFileSystem& disk) {
      Rebuild(Sample::BuildCube);
      if (place.earlierOutput) PlaceEarlierOutput();
      if (place.volume) disk.standInVolume = place.volume;
      return Convert(path, &disk);
    };
    // A conversion that fails leaves what was there: the earlier output, or nothing.
    const auto judge = [&](bool struck, bool succeeded) {
      if (place.earlierOutput || succeeded) return Judge(struck, succeeded, whole);
      EXPECT_TRUE(struck) << "it failed without a fault";
      EXPECT_FALSE(fs::exists(fs::symlink_status(output))) << "it left an output";
      ExpectNothingLeft();
      return struck ? Outcome::Failed : Outcome::NotReached;
    };

    FaultyFileSystem undisturbed;
    EXPECT_EQ(attempt(undisturbed), !place.refused);
    ExpectNothingLeft();
    const size_t steps = undisturbed.OperationCount(place.step);
    fmt::print(
        "{}: {} steps, {} of them of the kind that it adds, where a plain conversion "
        "takes {} and {}\n",
        place.what, undisturbed.OperationCount(), steps, plain.OperationCount(),
        plain.OperationCount(place.step));
    if (place.refused) {
      EXPECT_GT(steps, 0u);
    } else {
      EXPECT_GT(steps, plain.OperationCount(place.step));
    }

    for (FileFault fault : {FileFault{}, FileFault{.fromThenOn = true}}) {
      SCOPED_TRACE(fault.fromThenOn ? "from then on" : "once");
      // The steps of that kind that were made to fail, first or alone.
      size_t failedSteps = 0;
      Sweep(1, [&](size_t nth) {
        FaultyFileSystem disk;
        fault.nth = nth;
        disk.Inject(fault);
        size_t operations = 0;
        disk.onOperation = [&](FileOperation operation, const Store::Path&) {
          failedSteps += ++operations == nth && operation == place.step;
        };
        const bool succeeded = attempt(disk);
        if (fault.fromThenOn) TakeAwayThePrivateFolderThatStays();
        if (!place.refused) return judge(disk.FailureCount() > 0, succeeded);
        EXPECT_FALSE(succeeded);
        ExpectEarlierOutput();
        ExpectNothingLeft();
        return disk.FailureCount() > 0 ? Outcome::Failed : Outcome::NotReached;
      });
      EXPECT_EQ(failedSteps, steps);
    }
  }
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The output can't be renamed over, as a file mounted at its name can't.
constexpr FileFault kOutputIsBusy = {.operation = FileOperation::Rename,
                                     .fileName = "model.zrs",
                                     .fromThenOn = true,
                                     .replaceError = std::errc::device_or_resource_busy};

// An output that can't be renamed over is written in place. A failure there may leave the new bytes
// in part, but nothing else: neither other bytes nor anything beside the output.
TEST_F(Disk, OutputWrittenInPlace) {
  Rebuild(Sample::BuildCube);
  ASSERT_TRUE(Convert(output));
  const Bytes whole = ReadFile(output);
  ExpectNothingLeft();
  const auto isPartOf = [](const Bytes& part, const Bytes& bytes) {
    return part.size() <= bytes.size() && std::equal(part.begin(), part.end(), bytes.begin());
  };
  Sweep(1, [&](size_t nth) {
    Rebuild(Sample::BuildCube);
    PlaceEarlierOutput();
    const Bytes earlier = ReadFile(output);
    const ino_t earlierFile = InodeOf(output);
    FaultyFileSystem disk;
    disk.Inject(kOutputIsBusy);
    disk.Inject({.nth = nth});
    const bool succeeded = Convert(output, &disk);
    const bool struck = disk.OperationCount() >= nth;
    EXPECT_TRUE(succeeded || struck) << "it failed without a fault";
    EXPECT_EQ(InodeOf(output), earlierFile) << "the output was replaced, not written in place";
    const Bytes written = ReadFile(output);
    if (succeeded) {
      EXPECT_EQ(written, whole);
    } else {
      EXPECT_TRUE(written == earlier || isPartOf(written, whole)) << "other bytes in the output";
    }
    ExpectNothingLeft();
    if (!struck) return Outcome::NotReached;
    return succeeded ? Outcome::Survived : Outcome::Failed;
  });
}

// An identity check, of an open file or of a name, that can't be made is never taken for one that
// passed: the conversion fails and leaves the earlier output, rather than give it a file that
// nobody could tell from another. So it goes whether the output is renamed over or written in
// place.
TEST_F(Disk, FailedIdentityCheck) {
  const StreamContent whole = WholeContent(Sample::BuildCube);
  for (const bool inPlace : {false, true}) {
    for (const FileOperation check : {FileOperation::Status, FileOperation::Inspect}) {
      SCOPED_TRACE(
          fmt::format("{}, {}", inPlace ? "in place" : "renamed over",
                      check == FileOperation::Status ? "of the open file" : "of the name"));
      Sweep(1, [&](size_t nth) {
        Rebuild(Sample::BuildCube);
        PlaceEarlierOutputWithAcl();
        FaultyFileSystem disk;
        if (inPlace) disk.Inject(kOutputIsBusy);
        disk.Inject({.operation = check, .nth = nth});
        const bool succeeded = Convert(output, &disk);
        const Outcome outcome = Judge(disk.OperationCount(check) >= nth, succeeded, whole);
        EXPECT_NE(outcome, Outcome::Survived)
            << "a check that failed was taken for one that passed";
        return outcome;
      });
    }
  }
}

// Has the system refuse what goes beyond `size` bytes in any file.
auto LimitFileSize(rlim_t size) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const rlimit limited = {size, before.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limited);
  return ScopeExit([before, handler = std::signal(SIGXFSZ, SIG_IGN)] {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
  });
}

// The page is written past the file system of the options, so here the real disk fills up.
TEST_F(Disk, Page) {
  constexpr size_t kStep = 4000;
  const TempFolder elsewhere;
  const std::string pageTemplate = elsewhere / "template.html";
  // The margins make the page the largest file of the conversion.
  const std::string margin(20 * kStep, ' ');
  WriteTextFile(pageTemplate, margin + "<!-- ZR_MODEL_DATA -->" + margin + "</html>");

  // Only the page can be larger than both margins.
  size_t failedPages = 0;
  Sweep(1, [&](size_t nth) {
    Rebuild();
    PlaceEarlierOutput();
    const size_t fileSize = (nth - 1) * kStep;
    const bool succeeded = [&] {
      const auto limit = LimitFileSize(fileSize);
      return Convert(output, nullptr, pageTemplate.c_str());
    }();
    if (succeeded) {
      EXPECT_TRUE(ReadTextFile(output).ends_with("</html>"));
    } else {
      ExpectEarlierOutput();
      failedPages += fileSize >= 2 * margin.size();
    }
    ExpectNothingLeft();
    return succeeded ? Outcome::NotReached : Outcome::Failed;
  });
  EXPECT_GT(failedPages, 0u);
}

}  // namespace
}  // namespace ZR::Testing
