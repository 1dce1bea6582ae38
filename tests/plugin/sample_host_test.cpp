// The sample host as a program, started in a folder that has nothing to do with the build.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>

#include "sample/loaded_plugin.h"
#include "support/temp_folder.h"

namespace ZR::Testing {
namespace {

TEST(SampleHost, ReportsItsOutputAndTellsFailuresApartByItsStatus) {
  const struct {
    const char* arguments;
    int status;
    const char* report;
  } cases[] = {
      {"--scene cube out", 0,
       R"(out: [0-9]+ bytes, 2 id records, [0-9]+\.[0-9]{3} s, \+[0-9]+ MiB.)"},
      {"--scene assembly --size 20 --format html --exact-brep out", 0, "out: .* 43 id records, .*"},
      {"--scene empty --format PDF out", 1, ""},
      {"--scene nothing out", 2, ""},
      {"", 2, ""},
  };
  // The command changes to the temporary folder before it starts the program, so this path must
  // not depend on the current folder.
  const std::string program = Sample::BuildFolder() / "bin" / "sample-host";
  for (const auto& [arguments, status, report] : cases) {
    SCOPED_TRACE(arguments);
    const TempFolder folder;
    const std::string command =
        fmt::format("cd '{}' && '{}' {} >report 2>/dev/null", folder.Root(), program, arguments);
    const int result = std::system(command.c_str());
    // The exit status has a meaning only if the shell ended normally, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), status);
    // The expression must match the whole of standard output, so an empty one demands that a
    // failed run prints nothing there; standard error is discarded.
    EXPECT_THAT(ReadTextFile(folder / "report"), testing::MatchesRegex(report));
  }
}

}  // namespace
}  // namespace ZR::Testing
