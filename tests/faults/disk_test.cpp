// A conversion on a disk that fails gives its whole content or reports the failure.

#include <fmt/core.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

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
  // the folder stays where it was made: only the process's user may enter it.
  void TakeAwayThePrivateFolderThatStays() const {
    namespace fs = std::filesystem;
    size_t stayed = 0;
    for (const std::string& name : folder.Names()) {
      const fs::file_status status = fs::symlink_status(folder / name);
      if (status.type() != fs::file_type::directory ||
          status.permissions() != fs::perms::owner_all) {
        continue;
      }
      ++stayed;
      fs::remove_all(folder / name);
    }
    EXPECT_LE(stayed, 1u);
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
