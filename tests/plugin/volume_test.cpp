// Conversions onto volumes that keep no owner or mode, where every file has the mount's whatever
// made it asks for: the removable media and shared drives on which files are exchanged.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include <fmt/core.h>

#include "sample/scenes/scenes.h"
#include "support/child_process.h"
#include "support/mounted_volume.h"
#include "support/plugin/conversion_test.h"

namespace ZR::Testing {
namespace {

// A user who is neither root nor the one converting, as the first user of a desktop, for whom a
// USB stick is mounted.
constexpr uint32_t kDesktopUser = 1000;

// Who converts onto a volume.
struct Converter {
  uint32_t user;
  // Whether an earlier output must be replaced. A user who may not give the new file the old one's
  // mode, because the volume says that both are somebody else's, may leave the old one as it was,
  // as the store always has.
  bool replaces;
};

// How a volume is mounted, and who converts onto it.
struct Mounting {
  std::string name;
  std::string options;
  std::vector<Converter> converters;
};

const Mounting kMountings[] = {
    // Root's, and every file 0777.
    {"WithDefaults", "", {{0, true}}},
    // The converting user's, and every file 0755.
    {"ForTheConvertingUser",
     fmt::format("uid={0},gid={0},umask=022", kOtherUser),
     {{kOtherUser, true}}},
    // Somebody else's, and every file 0777.
    {"ForAnotherUser",
     fmt::format("uid={0},gid={0},umask=000", kDesktopUser),
     {{0, true}, {kOtherUser, false}}},
};

void PrintTo(const Mounting& mounting, std::ostream* out) { *out << mounting.name; }

constexpr std::string_view kPageStart = "<p>";
constexpr std::string_view kPageEnd = "</p>\n";

class OwnerlessVolume : public ConversionTest,
                        public testing::WithParamInterface<std::tuple<VolumeKind, Mounting>> {
 protected:
  OwnerlessVolume() {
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

  // Converts the cube to `path` as `user`, in a child process.
  Outcome ConvertAs(uint32_t user, const std::string& path, bool page) const {
    const std::string errorsFile = folder / "errors";
    const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0) throw std::system_error(errno, std::generic_category(), "open");
    const pid_t child = StartChild([&] {
      return dup2(errors, STDERR_FILENO) >= 0 && Become(user) &&
             plugin.use(modelFile.handle, path.c_str(), page ? "HTML" : "ZRS", 0, 0, 0,
                        page ? const_cast<char*>(pageTemplate.c_str()) : nullptr) == 1;
    });
    close(errors);
    Outcome outcome = {.converted = WaitFor(child) == 0, .errors = ReadTextFile(errorsFile)};
    constexpr std::string_view kCounts = "Number of assembly nodes : 1\nNumber of parts : 1\n";
    if (outcome.errors.starts_with(kCounts)) outcome.errors.erase(0, kCounts.size());
    return outcome;
  }

  const Entity modelFile = Sample::BuildCube();
  const std::string pageTemplate = folder / "page.html";
};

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
// owner and mode too, so the conversion goes on in the folder that it made.
TEST_P(OwnerlessVolume, TakesAWholeOutputAndNothingBesideIt) {
  const auto& [kind, mounting] = GetParam();
  std::string whyNot;
  const auto volume = MountedVolume::Mount(kind, mounting.options, whyNot);
  if (volume == nullptr) GTEST_SKIP() << "no such volume can be mounted here: " << whyNot;
  for (const auto& [user, replaces] : mounting.converters) {
    // It is the user's to write on, as a USB stick is.
    ASSERT_TRUE(AsUser(user, [&] { return access(volume->Root().c_str(), W_OK | X_OK) == 0; }));
    for (const bool page : {false, true}) {
      for (const bool earlier : {false, true}) {
        const std::string name = page ? "page.html" : "model.zrs";
        SCOPED_TRACE(fmt::format("{} by {}{}", name, user, earlier ? " over an earlier one" : ""));
        if (earlier) WriteTextFile(*volume / name, "old");
        const Outcome outcome = ConvertAs(user, *volume / name, page);
        if (!earlier || replaces) {
          EXPECT_TRUE(outcome.converted) << "the conversion failed";
        }
        EXPECT_EQ(outcome.errors, "");
        EXPECT_THAT(volume->Names(), testing::ElementsAre(name));
        if (outcome.converted) {
          ExpectTheCubeIn(*volume / name, page);
        } else if (earlier) {
          EXPECT_EQ(ReadTextFile(*volume / name), "old");
        }
        volume->Clear();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, OwnerlessVolume,
                         testing::Combine(testing::Values(VolumeKind::ExFat, VolumeKind::Ntfs),
                                          testing::ValuesIn(kMountings)),
                         [](const testing::TestParamInfo<OwnerlessVolume::ParamType>& info) {
                           return testing::PrintToString(std::get<VolumeKind>(info.param)) +
                                  std::get<Mounting>(info.param).name;
                         });

}  // namespace
}  // namespace ZR::Testing
