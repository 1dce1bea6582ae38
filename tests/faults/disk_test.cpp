// A conversion on a disk that fails gives its whole content or reports the failure.

#include <fmt/core.h>
#include <sys/resource.h>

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
    return SetAcl(output, EncodedAcl({{AclEntry::Owner, 6},
                                      {AclEntry::User, 4, kSecondUser},
                                      {AclEntry::OwningGroup, 4},
                                      {AclEntry::Mask, 4},
                                      {AclEntry::Others, 0}}));
  }

  void SweepOperations(Scene scene, size_t stride) {
    const StreamContent whole = WholeContent(scene);
    {
      // The new output takes the earlier one's mode and ACL, and reaches the disk: these steps
      // fail too.
      Rebuild(scene);
      const bool keepsAcls = PlaceEarlierOutputWithAcl();
      FaultyFileSystem disk;
      EXPECT_TRUE(Convert(output, &disk));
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
        return Judge(disk.FailureCount() > 0, succeeded, whole);
      });
    }
  }
};

TEST_F(Disk, Showcase) { SweepOperations(Sample::BuildShowcase, 1); }
TEST_F(Disk, Pictures) { SweepOperations(BuildPictures, 3); }
TEST_F(Disk, LargeMeshes) { SweepOperations(BuildLargeMeshes, 11); }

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
