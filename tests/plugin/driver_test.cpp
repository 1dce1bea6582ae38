// What a host sees of the exported functions: results, files, texts and id records.

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/scope_exit.h"
#include "plugin/driver.h"
#include "sample/scenes/scenes.h"
#include "standin/standin.h"
#include "support/access_lists.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/mounted_volume.h"
#include "support/packed.h"
#include "support/plugin/conversion_test.h"
#include "support/traced_child.h"

namespace ZR::Testing {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Stops the work of a child process, with a note for the test, until the test has acted.
using Pause = std::function<bool(const std::string& note)>;

// Runs `work` as `user`, with the supplementary `groups`, in a child process. Each time the work
// pauses, `meanwhile` runs here, as root, with the note, and the work goes on once it has returned.
// True when the work returned true.
bool AsUserPausing(uint32_t user, const std::vector<uint32_t>& groups,
                   const std::function<bool(const Pause&)>& work,
                   const std::function<void(const std::string&)>& meanwhile) {
  int toTest[2];
  int toChild[2];
  if (pipe(toTest) != 0 || pipe(toChild) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  const pid_t child = StartChild([&] {
    close(toTest[0]);
    close(toChild[1]);
    const Pause pause = [&](const std::string& note) {
      const std::string line = note + '\n';
      char done = 0;
      return write(toTest[1], line.data(), line.size()) == std::ssize(line) &&
             read(toChild[0], &done, 1) == 1;
    };
    return Become(user, groups) && work(pause);
  });
  close(toTest[1]);
  close(toChild[0]);
  std::string note;
  for (char c = 0; read(toTest[0], &c, 1) == 1;) {
    if (c != '\n') {
      note += c;
      continue;
    }
    meanwhile(note);
    note.clear();
    if (write(toChild[1], "", 1) != 1) break;
  }
  close(toTest[0]);
  close(toChild[1]);
  return WaitFor(child) == 0;
}

class Driver : public ConversionTest {
 protected:
  // Keeps what reaches standard error in `errors`, but for the counts that every walk logs.
  uint32_t Use(const char* path, const char* format, uint32_t version = 0,
               const void* extension = nullptr) {
    testing::internal::CaptureStderr();
    const uint32_t result =
        plugin.use(modelFile.handle, path, format, 0, version, 0, const_cast<void*>(extension));
    errors = testing::internal::GetCapturedStderr();
    constexpr std::string_view kCounts = "Number of assembly nodes : 1\nNumber of parts : 1\n";
    if (errors.starts_with(kCounts)) errors.erase(0, kCounts.size());
    return result;
  }

  std::string TemplateOf(std::string_view text) {
    WriteTextFile(templates / "page.html", text);
    return templates / "page.html";
  }

  // A template that puts nothing but the model in the page, which other users may read, as they may
  // enter the test's folder.
  std::string PageTemplateForOthers() {
    namespace fs = std::filesystem;
    for (const std::string& path : {folder.Root(), templates.Root()}) {
      fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    return TemplateOf("<!-- ZR_MODEL_DATA -->");
  }

  // Through the driver with the options of the exported function, and the lines in `logger`; a
  // page from `pageTemplate`, which holds the placeholder alone.
  bool ConvertCube(const std::string& target, bool page, const std::string& pageTemplate) {
    return RunConversion({plugin.hostModule, std::malloc, std::free},
                         {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0,
                          const_cast<char*>(pageTemplate.c_str())},
                         {}, logger);
  }

  // The output's path in `folder`, as a stream or a page, where an earlier output stands if asked.
  std::string PlaceOutput(bool page, bool earlier) const {
    const std::string target = folder / (page ? "page.html" : "model.zrs");
    if (earlier) WriteTextFile(target, "old");
    return target;
  }

  // One that converted gave the whole cube, which the strict reader accepts, and one that failed
  // left the earlier output as it was. Neither left anything beside the output. This empties the
  // folder for the next.
  void ExpectOutcome(const std::string& target, bool page, bool earlier, bool converted) const {
    EXPECT_NO_THROW({
      if (converted) {
        ExpectTheCubeAt(target, page);
      } else if (earlier) {
        EXPECT_EQ(ReadTextFile(target), "old") << "a failed conversion changed the output";
      }
    });
    const std::string name = std::filesystem::path(target).filename();
    EXPECT_EQ(folder.Names(),
              converted || earlier ? std::vector{name} : std::vector<std::string>{});
    for (const std::string& left : folder.Names()) std::filesystem::remove_all(folder / left);
  }

  const Entity modelFile = Sample::BuildCube();
  const TempFolder templates;
  std::string errors;
};

TEST_F(Driver, APageHoldsTheModelInPlaceOfItsFirstPlaceholder) {
  const std::string pageTemplate = TemplateOf("<p><!-- ZR_MODEL_DATA -->|<!-- ZR_MODEL_DATA -->");
  const TemplateArgs templateArgs = {.templatePath = pageTemplate.c_str()};
  UseArgs args = {.templateArgs = &templateArgs};
  ASSERT_EQ(Use((folder / "größe.html").c_str(), "html", 1, &args), 1u);
  std::free(args.idRecords);
  ASSERT_EQ(Use((folder / "bare.html").c_str(), "HTML", 0, pageTemplate.c_str()), 1u);
  ASSERT_THAT(folder.Names(), ElementsAre("bare.html", "größe.html"));

  for (const std::string& name : folder.Names()) {
    const std::string page = ReadTextFile(folder / name);
    ASSERT_TRUE(page.starts_with("<p>") && page.ends_with("|<!-- ZR_MODEL_DATA -->"));
    const Converted zrs(DecodeBase64(page.substr(3, page.find('|') - 3)));
    EXPECT_EQ(zrs.PlacedUnder("cube").triangles.size(), kCubeTriangles);
  }
}

TEST_F(Driver, APageReplacesTheOldOneAndTouchesNothingBesideIt) {
  const std::string page = folder / "page.html";
  WriteTextFile(page, "old");
  WriteTextFile(page + ".zrs", "mine");
  ASSERT_EQ(Use(page.c_str(), "HTML", 0, TemplateOf("<!-- ZR_MODEL_DATA -->").c_str()), 1u);
  EXPECT_EQ(Converted(DecodeBase64(ReadTextFile(page))).PlacedUnder("cube").triangles.size(),
            kCubeTriangles);
  EXPECT_EQ(ReadTextFile(page + ".zrs"), "mine");
  EXPECT_THAT(folder.Names(), ElementsAre("page.html", "page.html.zrs"));
}

TEST_F(Driver, TheOutputKeepsWhatItIs) {
  namespace fs = std::filesystem;
  // A link stays, and the private file that it names gets the stream.
  const std::string real = folder / "real.zrs";
  WriteTextFile(real, "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.zrs", folder / "link.zrs");
  EXPECT_EQ(Use((folder / "link.zrs").c_str(), "ZRS"), 1u);
  EXPECT_EQ(fs::read_symlink(folder / "link.zrs"), "real.zrs");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Converted(ReadFile(real)).PlacedUnder("cube").triangles.size(), kCubeTriangles);
  EXPECT_THAT(folder.Names(), ElementsAre("link.zrs", "real.zrs"));
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can make a device or act as another user";

  // A device takes the stream in place, as the system's null device.
  const std::string null = folder / "null";
  ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(Use(null.c_str(), "ZRS"), 1u);
  EXPECT_TRUE(fs::is_character_file(null));

  // A file that the user may not write is refused, in a folder where the user may make files.
  fs::permissions(folder.Root(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::create_directory(folder / "theirs");
  const std::string theirs = folder / "theirs/model.zrs";
  WriteTextFile(theirs, "old");
  for (const fs::path& path : {fs::path(folder / "theirs"), fs::path(theirs)}) {
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
  }
  fs::permissions(theirs, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(AsOtherUser([&] { return Use(theirs.c_str(), "ZRS") == 0; }));
  EXPECT_EQ(ReadTextFile(theirs), "old");
  EXPECT_THAT(folder.Names("theirs"), ElementsAre("model.zrs"));
}

TEST_F(Driver, NeitherTheStreamNorThePageFollowsALinkThatSomebodyElsePutInASharedFolder) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two other users";
  const std::string pageTemplate = PageTemplateForOthers();
  const std::string mine = folder / "mine";
  WriteTextFile(mine, "old");
  ASSERT_EQ(chown(mine.c_str(), kOtherUser, kOtherUser), 0);
  // Anybody may write the folder, as the system's temporary folder.
  const std::string shared = folder / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  ASSERT_TRUE(AsUser(kSecondUser, [&] {
    return symlink(mine.c_str(), (shared + "/model.zrs").c_str()) == 0 &&
           symlink(mine.c_str(), (shared + "/page.html").c_str()) == 0;
  }));

  EXPECT_TRUE(AsOtherUser([&] {
    const bool stream = Use((shared + "/model.zrs").c_str(), "ZRS") == 0;
    const bool page = Use((shared + "/page.html").c_str(), "HTML", 0, pageTemplate.c_str()) == 0;
    return stream && page;
  }));
  EXPECT_TRUE(ReadTextFile(mine) == "old") << "a link was followed";
  EXPECT_THAT(folder.Names("shared"), ElementsAre("model.zrs", "page.html"));
}

TEST_F(Driver, AThreadThatChangesTheCurrentDirectoryMeanwhileMovesNoOutput) {
  const TempFolder elsewhere;
  const auto before = std::filesystem::current_path();
  const ScopeExit restore([&] { std::filesystem::current_path(before); });
  // The host's other thread, while the stream is written.
  FaultyFileSystem disk;
  disk.onNewFile = [&](const Store::Path& path) {
    if (path.ExtensionUtf8() == ".writing") std::filesystem::current_path(elsewhere.Root());
  };
  std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  for (const auto& [path, format] : {std::pair("model.zrs", "ZRS"), {"page.html", "HTML"}}) {
    std::filesystem::current_path(folder.Root());
    EXPECT_TRUE(RunConversion({plugin.hostModule, std::malloc, std::free},
                              {modelFile, path, format, 0, pageTemplate.data()},
                              {.fileSystem = &disk}, logger));
  }
  EXPECT_THAT(folder.Names(), ElementsAre("model.zrs", "page.html"));
  EXPECT_THAT(elsewhere.Names(), IsEmpty());
}

TEST_F(Driver, WhatCannotBeDoneGivesZeroItsTextAndNoFiles) {
  const std::string noPlaceholder = TemplateOf("<p>");
  const std::string absent = folder / "absent/model";
  const UseArgs noTemplate{};
  const struct {
    const char* path;
    const char* format;
    uint32_t version = 0;
    const void* extension = nullptr;
    std::string text = {};
  } cases[] = {
      {output.c_str(), "ZRS "},
      {output.c_str(), ""},
      {output.c_str(), nullptr},
      {nullptr, "ZRS"},
      {"", "ZRS"},
      {absent.c_str(), "ZRS"},
      {output.c_str(), "HTML"},
      {output.c_str(), "HTML", 1},
      {output.c_str(), "HTML", 2, &noTemplate},
      {output.c_str(), "HTML", 0, absent.c_str(), "HTML template file does not exist.\n"},
      {output.c_str(), "HTML", 0, templates.Root().c_str(), "Unable to read file.\n"},
      {output.c_str(), "HTML", 0, noPlaceholder.c_str(),
       "Required data substitution string not found in HTML template file.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(Use(c.path, c.format, c.version, c.extension), 0u);
    EXPECT_EQ(errors, c.text);
    EXPECT_THAT(folder.Names(), IsEmpty());
  }
  EXPECT_EQ(Use(output.c_str(), "Zrs", 2), 1u) << "later versions only can't ask for a page";
}

TEST_F(Driver, AnOutputThatCannotBeWrittenFailsInSilence) {
  std::filesystem::create_directory(output);
  EXPECT_EQ(Use(output.c_str(), "ZRS"), 0u);
  EXPECT_EQ(Use(output.c_str(), "HTML", 0, TemplateOf("<!-- ZR_MODEL_DATA -->").c_str()), 0u);
  EXPECT_EQ(errors, "");
  EXPECT_THAT(folder.Names(), ElementsAre("model.zrs"));
}

TEST_F(Driver, AFailedWalkFailsTheConversionAndStillHandsBackAnArray) {
  static size_t allocations;
  allocations = 0;
  plugin.init2([](size_t size) { return ++allocations, std::malloc(size); }, nullptr);
  auto& root =
      StandIn::Get<StandIn::Occurrence>(StandIn::Get<StandIn::ModelFile>(modelFile).occurrences[0]);
  root.sons = {root};

  UseArgs args = {.idRecordCount = 99};
  EXPECT_EQ(Use(output.c_str(), "ZRS", 1, &args), 0u);
  std::free(args.idRecords);
  EXPECT_EQ(args.idRecordCount, 0u);
  EXPECT_EQ(allocations, 1u);
  EXPECT_THAT(folder.Names(), IsEmpty());
}

TEST_F(Driver, ANullModelFileIsNoEmptyModel) {
  EXPECT_EQ(plugin.use(0, output.c_str(), "ZRS", 0, 0, 0, nullptr), 0u);
  EXPECT_THAT(folder.Names(), IsEmpty());
}

TEST_F(Driver, AnOutputAllocatorThatFailsCostsOnlyTheArray) {
  for (const HostAllocate allocate : {+[](size_t) -> void* { return nullptr; },
                                      +[](size_t) -> void* { throw std::bad_alloc(); }}) {
    plugin.init2(allocate, nullptr);
    ::IdRecord stale{};
    UseArgs args = {.idRecords = &stale};
    EXPECT_EQ(Use(output.c_str(), "ZRS", 1, &args), 1u);
    EXPECT_EQ(args.idRecords, nullptr);
  }
}

TEST_F(Driver, TheTemporaryFolderIsANewOneBesideABareOutputName) {
  const auto before = std::filesystem::current_path();
  const ScopeExit restore([&] { std::filesystem::current_path(before); });
  const std::string deep(255, 'd');  // only the path that the host gave can be too long
  std::filesystem::create_directory(folder / deep);
  std::filesystem::current_path(folder / deep);
  const auto taken = [now = std::time(nullptr)](int n) {
    return fmt::format("{}{}/mine", now + n, getpid());
  };
  for (int n = 0; n < 10; ++n) WriteTextFile(taken(n), "keep");

  EXPECT_EQ(Use("model.zrs", "ZRS"), 1u);
  EXPECT_EQ(folder.Names(deep).size(), 11u);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(ReadTextFile(taken(n)), "keep");
}

TEST_F(Driver, ATemporaryFolderWithTooLongAPathStaysAndIsReported) {
  const std::string deep = std::string(250, 'd') + "/%s";
  std::filesystem::create_directories(folder / deep);
  UseArgs args{};
  const std::time_t start = std::time(nullptr);
  EXPECT_EQ(Use((folder / deep + "/model.zrs").c_str(), "ZRS", 1, &args), 0u);
  const std::time_t end = std::time(nullptr);
  EXPECT_EQ(args.idRecords, nullptr);
  const std::string kept = folder.Names(deep).at(0);
  EXPECT_EQ(errors, "Failed to clean temporary folder, path too long (path length > 260): '" +
                        folder / deep + '/' + kept + "'.\n");
  // Where nothing has it, the folder takes the usual name: the time and the process id.
  bool usual = false;
  for (std::time_t second = start; second <= end; ++second) {
    usual = usual || kept == fmt::format("{}{}", second, getpid());
  }
  EXPECT_TRUE(usual) << kept;
}

TEST_F(Driver, NoOtherUserCanOpenTheStreamWhileItIsMade) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two users";
  // A folder that anyone may write, as the system's temporary folder.
  fs::permissions(folder.Root(), fs::perms::all | fs::perms::sticky_bit);
  size_t looks = 0;
  const bool converted = AsUserPausing(
      kSecondUser, {},
      [&](const Pause& pause) {
        FaultyFileSystem disk;
        bool paused = true;
        // Once the stream is whole, and about to take the output's place.
        disk.onNewFile = [&](const Store::Path& path) {
          if (path.ExtensionUtf8() == ".zrs" &&
              path.ParentPath().ParentPath().ToUtf8() == folder.Root() &&
              fs::exists(path.Native())) {
            paused = pause(path.ToUtf8()) && paused;
          }
        };
        return RunConversion({plugin.hostModule, std::malloc, std::free},
                             {modelFile, output.c_str(), "ZRS"}, {.fileSystem = &disk}, logger) &&
               paused;
      },
      [&](const std::string& stream) {
        ++looks;
        EXPECT_EQ(fs::status(fs::path(stream).parent_path()).permissions(), fs::perms::owner_all);
        EXPECT_TRUE(
            AsOtherUser([&] { return open(stream.c_str(), O_RDONLY) < 0 && errno == EACCES; }));
      });
  EXPECT_TRUE(converted);
  EXPECT_GT(looks, 0u);
  // The output has the mode of any new file, as before.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(output).permissions(), fs::perms(Store::kNewFilePermissions & ~mask));
  EXPECT_THAT(folder.Names(), ElementsAre("model.zrs"));
}

// The descriptors that this process has open, in ascending order.
std::vector<int> OpenDescriptors() {
  std::vector<int> descriptors;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    descriptors.push_back(std::stoi(entry.path().filename()));
  }
  // The listing's own is closed by now.
  std::erase_if(descriptors, [](int descriptor) { return fcntl(descriptor, F_GETFD) < 0; });
  std::ranges::sort(descriptors);
  return descriptors;
}

// The sample host converts with standard input, output and error open and no other descriptor, as a
// trace of its calls shows: under `ulimit -n figure` it has figure - 3 to spare. A child here is
// given as many to spare, whatever it has open, so that the figures are those of the sample host.
constexpr rlim_t kOpenInTheSampleHost = 3;

// Leaves this process, which has `open` open, as many descriptors to spare as the sample host has
// under `ulimit -n figure`. The limit bounds the numbers that a new descriptor may take, the lowest
// free one, so each descriptor that is open below it takes one number more.
bool LimitDescriptorsAsTheSampleHostUnder(rlim_t figure, const std::vector<int>& open) {
  rlim_t limit = figure - kOpenInTheSampleHost;
  for (const int descriptor : open) {
    if (static_cast<rlim_t>(descriptor) < limit) ++limit;
  }
  rlimit limits{};
  if (getrlimit(RLIMIT_NOFILE, &limits) != 0) return false;
  limits.rlim_cur = limit;
  return setrlimit(RLIMIT_NOFILE, &limits) == 0;
}

// A host that has few descriptors left: with enough the cube converts, and with fewer a conversion
// that fails leaves nothing beside the output, which is as it was, and no descriptor open.
TEST_F(Driver, AConversionWithFewDescriptorsSucceedsOrLeavesNothing) {
  const std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  enum ChildEnd { kConverted, kFailed, kNotLimited, kDescriptorsLeftOpen };
  const struct {
    rlim_t figure;  // of `ulimit -n` for the sample host
    bool mustConvert;
  } cases[] = {{7, false}, {8, false}, {12, true}};
  for (const auto& c : cases) {
    for (const bool page : {false, true}) {
      for (const bool earlier : {false, true}) {
        SCOPED_TRACE(fmt::format("{} descriptors, {}{}", c.figure, page ? "a page" : "a stream",
                                 earlier ? " over an earlier output" : ""));
        const std::string target = PlaceOutput(page, earlier);
        const int status = WaitFor(StartChild([&] {
          const std::vector<int> open = OpenDescriptors();
          if (!LimitDescriptorsAsTheSampleHostUnder(c.figure, open)) std::_Exit(kNotLimited);
          const bool converted = ConvertCube(target, page, pageTemplate);
          if (OpenDescriptors() != open) std::_Exit(kDescriptorsLeftOpen);
          return converted;
        }));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_NE(WEXITSTATUS(status), kNotLimited);
        EXPECT_NE(WEXITSTATUS(status), kDescriptorsLeftOpen);
        const bool converted = WEXITSTATUS(status) == kConverted;
        EXPECT_TRUE(converted || !c.mustConvert) << "the conversion failed";
        ExpectOutcome(target, page, earlier, converted);
      }
    }
  }
}

// Root converts under a umask that takes rights from the owner, which root does without: a new
// output has the mode that the umask leaves any new file, and an earlier one keeps its owner, group
// and mode.
TEST_F(Driver, AUmaskThatTakesTheOwnersRightsStopsNoConversionOfRoot) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root has every right whatever the mode";
  const std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  for (const mode_t mask : {0100, 0200, 0400, 0277, 0700, 0777}) {
    for (const bool page : {false, true}) {
      for (const bool earlier : {false, true}) {
        SCOPED_TRACE(fmt::format("umask {:04o}, {}{}", mask, page ? "a page" : "a stream",
                                 earlier ? " over an earlier output" : ""));
        const std::string target = PlaceOutput(page, earlier);
        if (earlier) {
          ASSERT_EQ(chown(target.c_str(), kOtherUser, kProjectGroup), 0);
          ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }
        const bool converted = WaitFor(StartChild([&] {
                                 umask(mask);
                                 return ConvertCube(target, page, pageTemplate);
                               })) == 0;
        EXPECT_TRUE(converted) << "the conversion failed";
        struct stat status {};
        if (converted && lstat(target.c_str(), &status) == 0) {
          EXPECT_EQ(status.st_mode,
                    S_IFREG | (earlier ? 0640 : Store::kNewFilePermissions & ~mask));
          if (earlier) {
            EXPECT_EQ(status.st_uid, kOtherUser);
            EXPECT_EQ(status.st_gid, kProjectGroup);
          }
        }
        ExpectOutcome(target, page, earlier, converted);
      }
    }
  }
}

// A new output, stream or page, is let in as any new file in its folder is, as a file that the
// test makes there shows: under each umask, and with the folder's default ACL, which its group,
// given by a set-group-id folder, need not be the user's. Nothing of it comes from where the stream
// was written, where it is closed to all but the user, and may have the list of somebody else's
// folder.
TEST_F(Driver, ANewOutputGetsWhatANewFileInItsFolderGets) {
  const std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  const std::string touched = folder / "touched";
  // kSecondUser may read what is made in the folder where it has the list.
  const Bytes inherited = EncodedAcl({{AccessTag::Owner, 7},
                                      {AccessTag::User, 5, kSecondUser},
                                      {AccessTag::OwningGroup, 5},
                                      {AccessTag::Mask, 7},
                                      {AccessTag::Others, 0}});
  constexpr const char* kDefaultList = "system.posix_acl_default";
  // What the stream has once it is written: kOtherUser may read it.
  const Bytes written = EncodedAcl({{AccessTag::Owner, 6},
                                    {AccessTag::User, 4, kOtherUser},
                                    {AccessTag::OwningGroup, 0},
                                    {AccessTag::Mask, 4},
                                    {AccessTag::Others, 0}});
  const bool root = CanActAsOtherUser();
  const struct {
    mode_t mask;
    bool folderList;
    bool folderGroup;  // kProjectGroup's, which only root may give a file of its own
  } cases[] = {{022, false, false}, {027, false, false}, {077, false, false}, {027, true, root}};
  for (const auto& c : cases) {
    for (const bool page : {false, true}) {
      SCOPED_TRACE(fmt::format("umask {:04o}, {}{}{}", c.mask, page ? "a page" : "a stream",
                               c.folderList ? ", the folder's list" : "",
                               c.folderGroup ? ", the folder's group" : ""));
      ASSERT_EQ(chown(folder.Root().c_str(), geteuid(), c.folderGroup ? kProjectGroup : getegid()),
                0);
      ASSERT_EQ(chmod(folder.Root().c_str(), c.folderGroup ? 02700 : 0700), 0);
      if (c.folderList && setxattr(folder.Root().c_str(), kDefaultList, inherited.data(),
                                   inherited.size(), 0) != 0) {
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs: "
                     << std::strerror(errno);
      }
      const ScopeExit restore([&] { removexattr(folder.Root().c_str(), kDefaultList); });
      const std::string target = PlaceOutput(page, /*earlier=*/false);
      // The page is written in the output's folder, and reads the stream from where it was written.
      const bool converted =
          WaitFor(StartChild([&] {
            umask(c.mask);
            const int touch = open(touched.c_str(), O_CREAT | O_EXCL, 0666);
            if (touch < 0 || close(touch) != 0) return false;
            FaultyFileSystem disk;
            bool given = false;
            disk.onNewFile = [&](const Store::Path& path) {
              if (path.ExtensionUtf8() == ".zrs" &&
                  path.ParentPath().ParentPath().ToUtf8() == folder.Root() &&
                  std::filesystem::exists(path.Native())) {
                given = chmod(path.Native().c_str(), 0600) == 0 && SetAcl(path.ToUtf8(), written);
              }
            };
            return RunConversion({plugin.hostModule, std::malloc, std::free},
                                 {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0,
                                  const_cast<char*>(pageTemplate.c_str())},
                                 {.fileSystem = &disk}, logger) &&
                   (given || page);
          })) == 0;
      EXPECT_TRUE(converted) << "the conversion failed";
      struct stat made {};
      struct stat output {};
      if (converted && lstat(touched.c_str(), &made) == 0 && lstat(target.c_str(), &output) == 0) {
        EXPECT_EQ(output.st_mode, made.st_mode);
        EXPECT_EQ(output.st_uid, made.st_uid);
        EXPECT_EQ(output.st_gid, made.st_gid);
        EXPECT_EQ(AclOf(target), AclOf(touched));
      }
      std::filesystem::remove(touched);
      ExpectOutcome(target, page, /*earlier=*/false, converted);
    }
  }
}

// Without /proc, as in a chroot or a sandbox, root replaces an earlier stream or page, which keeps
// its owner, group and mode, and so does a user who is not root. Of an output that the user may
// only write, nobody can tell whom its access list lets in: the conversion fails, says why on
// standard error, and leaves the output as it was.
TEST_F(Driver, AnEarlierOutputIsReplacedWithoutProc) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root may have a view of the volumes of its own";
  // What a child exits with where it is refused that view.
  constexpr int kNoView = 3;
  const auto refused = [](int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == kNoView;
  };
  const std::string pageTemplate = PageTemplateForOthers();
  for (const bool page : {false, true}) {
    SCOPED_TRACE(page ? "a page" : "a stream");
    const std::string target = PlaceOutput(page, /*earlier=*/true);
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kProjectGroup), 0);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const int status = WaitFor(StartChild([&] {
      if (!HideProc()) std::_Exit(kNoView);
      return ConvertCube(target, page, pageTemplate);
    }));
    if (refused(status)) GTEST_SKIP() << "the system refused a view of the volumes without /proc";
    const bool converted = status == 0;
    EXPECT_TRUE(converted) << "the conversion failed";
    struct stat replaced {};
    ASSERT_EQ(lstat(target.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode, S_IFREG | 0640);
    EXPECT_EQ(replaced.st_uid, kOtherUser);
    EXPECT_EQ(replaced.st_gid, kProjectGroup);
    ExpectOutcome(target, page, /*earlier=*/true, converted);
  }

  // The user's own earlier output, as a user who is not root: one that the user may read is
  // replaced and keeps its mode, and one that the user may only write can't be told.
  const std::string theirs = folder / "theirs";
  fs::create_directory(theirs);
  ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  for (const mode_t mode : {mode_t{0600}, mode_t{0200}}) {
    for (const bool page : {false, true}) {
      SCOPED_TRACE(fmt::format("mode {:04o}, {}", mode, page ? "a page" : "a stream"));
      const bool readable = (mode & S_IRUSR) != 0;
      const std::string target = theirs + (page ? "/page.html" : "/model.zrs");
      WriteTextFile(target, "old");
      ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(chmod(target.c_str(), mode), 0);
      testing::internal::CaptureStderr();
      const int status = WaitFor(StartChild([&] {
        if (!HideProc()) std::_Exit(kNoView);
        return Become(kOtherUser) &&
               plugin.use(modelFile.handle, target.c_str(), page ? "HTML" : "ZRS", 0, 0, 0,
                          page ? const_cast<char*>(pageTemplate.c_str()) : nullptr) == 1;
      }));
      errors = testing::internal::GetCapturedStderr();
      ASSERT_FALSE(refused(status));
      EXPECT_EQ(status == 0, readable) << "the conversion converted: " << (status == 0);
      if (readable) {
        EXPECT_NO_THROW(ExpectTheCubeAt(target, page));
        struct stat replaced {};
        ASSERT_EQ(lstat(target.c_str(), &replaced), 0);
        EXPECT_EQ(replaced.st_mode, S_IFREG | mode);
        EXPECT_EQ(replaced.st_uid, kOtherUser);
      } else {
        EXPECT_THAT(errors, HasSubstr("Unable to read the access list of '" + target +
                                      "': Permission denied.\n"));
        EXPECT_EQ(ReadTextFile(target), "old");
      }
      EXPECT_THAT(folder.Names("theirs"), ElementsAre(fs::path(target).filename()));
      fs::remove(target);
    }
  }
}

TEST_F(Driver, AConversionPassesByAnotherUsersFoldersAtTheNamesThatItCouldTake) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two users";
  fs::permissions(folder.Root(), fs::perms::all | fs::perms::sticky_bit);
  std::vector<std::string> planted;
  const bool converted = AsUserPausing(
      kSecondUser, {},
      [&](const Pause& pause) {
        return pause(std::to_string(getpid())) &&
               RunConversion({plugin.hostModule, std::malloc, std::free},
                             {modelFile, output.c_str(), "ZRS"}, {}, logger);
      },
      [&](const std::string& processId) {
        // The time and the process id make the usual name, which anyone can foresee.
        const std::time_t now = std::time(nullptr);
        for (std::time_t second = now - 1; second <= now + 100; ++second) {
          planted.push_back(folder / fmt::format("{}{}", second, processId));
        }
        EXPECT_TRUE(AsOtherUser([&] {
          return std::ranges::all_of(
              planted, [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; });
        }));
      });
  ASSERT_TRUE(converted);
  EXPECT_EQ(Converted(ReadFile(output)).PlacedUnder("cube").triangles.size(), kCubeTriangles);
  EXPECT_EQ(folder.Names().size(), planted.size() + 1);
  for (const std::string& path : planted) EXPECT_TRUE(fs::is_empty(path)) << path;
}

// A folder that the conversion made and refused would be refused under any other name too: the
// conversion tries no other, says why, and fails, leaving nothing beside the output. Somebody
// else's folder at a name that was just made may be a race that was lost, so it costs one name
// more, but no third: found twice, it is the volume that gives every new folder another owner.
// Those folders are left, as what the volume says is another's.
TEST_F(Driver, AFolderThatIsRefusedForAReasonThatRepeatsIsTriedOnlyOnce) {
  using Volume = FaultyFileSystem::Volume;
  const struct {
    const char* what;
    Volume volume;
    const char* reason;
    size_t names;  // tried, and left where the volume says that they are another's
    bool left;
  } cases[] = {
      {"another's", Volume::OfAnotherUser(EXT4_SUPER_MAGIC).KeepingOwnersAndModes(),
       "it belongs to another user", 2, true},
      {"the user's with a mode that stays",
       Volume::OfTheUser(0500, EXT4_SUPER_MAGIC).KeepingOwnersAndModes(), "others may enter it", 1,
       false},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(fmt::format("{}{}", c.what, earlier ? ", over an earlier output" : ""));
      const std::string target = PlaceOutput(false, earlier);
      FaultyFileSystem disk;
      disk.standInVolume = c.volume;
      // Beside each, a file is made to ask the volume.
      size_t foldersMade = 0;
      disk.onOperation = [&](FileOperation operation, const Store::Path& path) {
        foldersMade += operation == FileOperation::Create && !path.ToUtf8().ends_with(".probe");
      };
      logger.lines.clear();
      const std::time_t start = std::time(nullptr);
      const bool converted =
          RunConversion({plugin.hostModule, std::malloc, std::free},
                        {modelFile, target.c_str(), "ZRS"}, {.fileSystem = &disk}, logger);
      const std::time_t end = std::time(nullptr);
      EXPECT_FALSE(converted);
      EXPECT_EQ(foldersMade, c.names);
      ASSERT_EQ(logger.lines.size(), 1u) << testing::PrintToString(logger.lines);
      // The last that was tried: the first has the usual name, the time and the process id.
      std::vector<std::string> tried = folder.Names();
      std::erase(tried, std::filesystem::path(target).filename().string());
      const auto line = [&](const std::string& name) {
        return fmt::format("{} {} Unable to create the temporary folder '{}/{}': {}.",
                           static_cast<int>(LogLevel::Error), static_cast<int>(LogFlag::Error),
                           folder.Root(), name, c.reason);
      };
      bool named = false;
      if (c.left) {
        ASSERT_EQ(tried.size(), c.names);
        for (const std::string& name : tried) named = named || logger.lines[0] == line(name);
        for (const std::string& name : tried) std::filesystem::remove(folder / name);
      } else {
        for (std::time_t second = start; second <= end; ++second) {
          named = named || logger.lines[0] == line(fmt::format("{}{}", second, getpid()));
        }
      }
      EXPECT_TRUE(named) << logger.lines[0];
      ExpectOutcome(target, false, earlier, false);
    }
  }
}

// A volume is told by what it does: one of a kind that nobody has heard of, which gives everything
// another user's owner and mode and takes no change of mode, is converted on as any volume that
// keeps no owner or mode, and left as it was but for the output.
TEST_F(Driver, AVolumeOfAnUnknownKindThatKeepsNoOwnerOrModeIsConvertedOn) {
  const std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  for (const bool page : {false, true}) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(
          fmt::format("{}{}", page ? "page" : "stream", earlier ? ", over an earlier" : ""));
      const std::string target = PlaceOutput(page, earlier);
      FaultyFileSystem disk;
      disk.standInVolume =
          FaultyFileSystem::Volume::OfAnotherUser(FaultyFileSystem::Volume::kUnknownType);
      EXPECT_TRUE(RunConversion({plugin.hostModule, std::malloc, std::free},
                                {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0,
                                 const_cast<char*>(pageTemplate.c_str())},
                                {.fileSystem = &disk}, logger));
      EXPECT_GT(disk.OperationCount(FileOperation::Inspect), 0u);
      ExpectOutcome(target, page, earlier, true);
    }
  }
}

// What a folder holds: each name, with a link's text; nothing where it is no folder.
std::vector<std::string> Listing(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path, error)) {
    names.push_back(entry.path().filename());
    if (entry.is_symlink()) names.back() += " -> " + fs::read_symlink(entry.path()).string();
  }
  std::ranges::sort(names);
  return names;
}

// The owner, group, mode and size of a file, and its bytes if they are few.
std::string Described(const std::string& path) {
  constexpr size_t kFewBytes = 64;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "missing";
  const auto size = static_cast<size_t>(status.st_size);
  return fmt::format("{}:{} {:o}, {} bytes {}", status.st_uid, status.st_gid, status.st_mode, size,
                     S_ISREG(status.st_mode) && size <= kFewBytes ? ReadTextFile(path) : "");
}

// The victim's own file in `folder`, in a folder that only the victim may enter: root's, as the
// system's password file, or a user's .bashrc.
std::string PlaceVictimsFile(const TempFolder& folder, uid_t victim) {
  namespace fs = std::filesystem;
  const std::string home = folder / (victim == 0 ? "root" : "home");
  fs::create_directory(home);
  const std::string file = home + (victim == 0 ? "/passwd" : "/.bashrc");
  WriteTextFile(file, "victim's");
  EXPECT_EQ(chown(home.c_str(), victim, victim), 0);
  EXPECT_EQ(chmod(home.c_str(), 0700), 0);
  EXPECT_EQ(chown(file.c_str(), victim, victim), 0);
  EXPECT_EQ(chmod(file.c_str(), 0644), 0);
  return file;
}

// Who has a folder or a file, and its mode.
struct Owned {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

// The folder of a project, that its group shares.
constexpr Owned kProjectFolder = {0, kProjectGroup, 02770};

// Somebody else who may rename names in the output's folder (the planter) watches it. As soon as
// the conversion makes its first file in its temporary folder, they move that folder aside and put
// one of their own under its name, which anybody may write. It holds `output.zrs`, a link to a file
// of the victim's, and links back to the moved folder's files, so that a conversion that went by
// the names would go on there. The conversion goes on in its own folder: the victim's file, the
// planter's folder and the victim's output are left alone, but for the output that the conversion
// gives.
TEST_F(Driver, ATemporaryFolderThatIsMovedAsideAndReplacedIsStillTheOneThatIsUsed) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two other users";
  std::string pageTemplate = PageTemplateForOthers();
  const std::vector<uint32_t> project = {kProjectGroup};
  // The planter's own file, which anybody may write.
  const Owned planters = {kOtherUser, kOtherUser, 0666};
  const struct {
    const char* what;
    uid_t victim;
    uid_t planter;
    std::vector<uint32_t> groups;  // of both
    Owned folder;
    Owned output;
  } cases[] = {
      {"root in the planter's folder, over the planter's file",
       0,
       kOtherUser,
       {},
       {kOtherUser, kOtherUser, 0755},
       planters},
      {"root in the planter's sticky folder",
       0,
       kOtherUser,
       {},
       {kOtherUser, kOtherUser, 01777},
       planters},
      {"a user in a project folder",
       kOtherUser,
       kSecondUser,
       project,
       kProjectFolder,
       {kOtherUser, kProjectGroup, 0664}},
      {"a user's private output in a project folder",
       kOtherUser,
       kSecondUser,
       project,
       kProjectFolder,
       {kOtherUser, kProjectGroup, 0600}},
  };
  for (const auto& c : cases) {
    for (const bool page : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (page ? ", a page" : ", a stream"));
      const std::string victimsFile = PlaceVictimsFile(folder, c.victim);
      const std::string victimsFileWas = Described(victimsFile);
      const std::string out = folder / "out";
      fs::create_directory(out);
      ASSERT_EQ(chown(out.c_str(), c.folder.owner, c.folder.group), 0);
      ASSERT_EQ(chmod(out.c_str(), c.folder.mode), 0);
      const std::string target = out + (page ? "/page.html" : "/model.zrs");
      WriteTextFile(target, "old");
      ASSERT_EQ(chown(target.c_str(), c.output.owner, c.output.group), 0);
      ASSERT_EQ(chmod(target.c_str(), c.output.mode), 0);
      const std::string targetWas = Described(target);

      std::string temporary;  // the conversion's folder's name, which the planter's has now
      const std::string moved = out + "/moved";
      std::vector<std::string> planted;
      size_t looks = 0;
      const bool converted = AsUserPausing(
          c.victim, c.groups,
          [&](const Pause& pause) {
            FaultyFileSystem disk;
            bool paused = true;
            disk.onNewFile = [&](const Store::Path& path) {
              // A file in a folder in the output's folder.
              const fs::path relative = path.Native().lexically_relative(out);
              if (!relative.empty() && *relative.begin() != ".." &&
                  std::distance(relative.begin(), relative.end()) >= 2) {
                paused = pause(fs::path(out) / *relative.begin()) && paused;
              }
            };
            return RunConversion(
                       {plugin.hostModule, std::malloc, std::free},
                       {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0, pageTemplate.data()},
                       {.fileSystem = &disk}, logger) &&
                   paused;
          },
          [&](const std::string& folderOfTheFile) {
            if (!temporary.empty()) {
              // Nothing of the conversion is made in the planter's folder, nor read from it.
              ++looks;
              EXPECT_EQ(folderOfTheFile, temporary);
              EXPECT_EQ(Listing(temporary), planted);
              return;
            }
            temporary = folderOfTheFile;
            ASSERT_TRUE(AsUser(c.planter, c.groups,
                               [&] { return rename(temporary.c_str(), moved.c_str()) == 0; }));
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(moved)) {
              names.push_back(entry.path().filename());
            }
            ASSERT_TRUE(AsUser(c.planter, c.groups, [&] {
              if (mkdir(temporary.c_str(), 0777) != 0 || chmod(temporary.c_str(), 0777) != 0) {
                return false;
              }
              for (const std::string& name : names) {
                if (symlink((moved + '/' + name).c_str(), (temporary + '/' + name).c_str()) != 0) {
                  return false;
                }
              }
              return symlink(victimsFile.c_str(), (temporary + "/output.zrs").c_str()) == 0;
            }));
            planted = Listing(temporary);
          });

      ASSERT_FALSE(temporary.empty()) << "no file was made in the temporary folder";
      EXPECT_GT(looks, 0u);
      EXPECT_EQ(Described(victimsFile), victimsFileWas);
      EXPECT_EQ(Listing(temporary), planted) << "the planter's folder was changed";
      EXPECT_THAT(Listing(moved), IsEmpty());
      EXPECT_THAT(folder.Names("out"),
                  testing::UnorderedElementsAre(fs::path(target).filename().string(), "moved",
                                                fs::path(temporary).filename().string()));
      const struct stat status = [&] {
        struct stat result {};
        EXPECT_EQ(lstat(target.c_str(), &result), 0);
        return result;
      }();
      // It may fail, leaving the old output; but both folders are held, so it goes on.
      EXPECT_TRUE(converted);
      if (converted) {
        EXPECT_EQ(status.st_uid, c.output.owner);
        EXPECT_EQ(status.st_gid, c.output.group);
        EXPECT_EQ(status.st_mode, S_IFREG | c.output.mode);
        ExpectTheCubeAt(target, page);
      } else {
        EXPECT_EQ(Described(target), targetWas) << "a failed conversion changed the output";
      }
      fs::remove_all(out);
    }
  }
}

// Once the conversion has made its first file, somebody who may rename names beside the output's
// folder moves it aside and puts another folder under its name. The model, and then the stream or
// the page, go on in the folder that was there, however the output's path is spelled.
TEST_F(Driver, AnOutputFolderThatIsMovedAsideGetsTheOutputWhereverItIsNow) {
  namespace fs = std::filesystem;
  std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  const std::string out = folder / "out";
  for (const char* way : {"/", "/./", "/../out/"}) {
    for (const bool page : {false, true}) {
      const std::string name = page ? "page.html" : "model.zrs";
      SCOPED_TRACE(std::string("out") + way + name);
      fs::create_directory(out);
      FaultyFileSystem disk;
      bool moved = false;
      disk.onNewFile = [&](const Store::Path&) {
        if (std::exchange(moved, true)) return;
        fs::rename(out, folder / "moved");
        fs::create_directory(out);
      };
      const std::string target = out + way + name;
      EXPECT_TRUE(
          RunConversion({plugin.hostModule, std::malloc, std::free},
                        {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0, pageTemplate.data()},
                        {.fileSystem = &disk}, logger));
      EXPECT_TRUE(moved);
      EXPECT_THAT(folder.Names("out"), IsEmpty());
      ASSERT_THAT(folder.Names("moved"), ElementsAre(name));
      const std::string written = folder / "moved/" + name;
      ExpectTheCubeAt(written, page);
      fs::remove_all(out);
      fs::remove_all(folder / "moved");
    }
  }
}

// The victim converts to a relative output from their current folder, `proj`, which lies in a
// folder where somebody else may rename names: that other user's own, or a project's folder that
// both share through its group. Once the conversion has begun, at its first step on the disk, the
// other user moves `proj` aside and puts a folder of their own under its name, which anybody may
// write, and in which the output's names are links to a file of the victim's. A relative name is
// written in the current folder itself, by the conversion as by every other program, wherever that
// folder now is: the victim's file and the other user's folder are left alone.
TEST_F(Driver, ARelativeOutputIsWrittenInTheCurrentFolderWhereverItIsNow) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two other users";
  const std::string parent = folder / "parent";
  const std::string current = parent + "/proj";
  const std::string moved = parent + "/moved";
  std::string pageTemplate = PageTemplateForOthers();
  const Owned othersFolder = {kSecondUser, kSecondUser, 0755};
  const struct {
    const char* what;
    uid_t victim;
    std::vector<uint32_t> groups;  // of both
    Owned parent;
  } cases[] = {
      {"a user in the other user's folder", kOtherUser, {}, othersFolder},
      {"root in the other user's folder", 0, {}, othersFolder},
      {"a user in a project folder", kOtherUser, {kProjectGroup}, kProjectFolder},
  };
  for (const auto& c : cases) {
    for (const bool page : {false, true}) {
      const std::string name = page ? "out.html" : "out.zrs";
      SCOPED_TRACE(testing::Message() << c.what << ", " << name);
      const std::string victimsFile = PlaceVictimsFile(folder, c.victim);
      const std::string victimsFileWas = Described(victimsFile);
      fs::create_directory(parent);
      ASSERT_EQ(chown(parent.c_str(), c.parent.owner, c.parent.group), 0);
      ASSERT_EQ(chmod(parent.c_str(), c.parent.mode), 0);
      fs::create_directory(current);
      ASSERT_EQ(chown(current.c_str(), c.victim, c.victim), 0);
      ASSERT_EQ(chmod(current.c_str(), 0755), 0);

      std::string swappedAt;  // the path of the step before which the folders were swapped
      std::string firstFile;  // the path of the conversion's first file, made after the swap
      std::vector<std::string> planted;
      const bool converted = AsUserPausing(
          c.victim, c.groups,
          [&](const Pause& pause) {
            if (chdir(current.c_str()) != 0) return false;
            FaultyFileSystem disk;
            bool swapped = false;
            bool madeFile = false;
            bool paused = true;
            // Before the first step on the disk by the text of the current folder, which comes
            // once that text is had: the walk to the output's folder, or the open of the current
            // folder itself.
            disk.onOperation = [&](FileOperation, const Store::Path& path) {
              if (path.IsAbsolute() && !std::exchange(swapped, true)) {
                paused = pause(path.ToUtf8());
              }
            };
            disk.onNewFile = [&](const Store::Path& path) {
              if (swapped && !std::exchange(madeFile, true)) {
                paused = pause(path.ToUtf8()) && paused;
              }
            };
            return RunConversion(
                       {plugin.hostModule, std::malloc, std::free},
                       {modelFile, name.c_str(), page ? "HTML" : "ZRS", 0, pageTemplate.data()},
                       {.fileSystem = &disk}, logger) &&
                   madeFile && paused;
          },
          [&](const std::string& path) {
            if (!swappedAt.empty()) {
              // Nothing of the conversion is made in the other user's folder.
              firstFile = path;
              EXPECT_EQ(Listing(current), planted) << "the conversion made " << path;
              return;
            }
            swappedAt = path;
            ASSERT_TRUE(AsUser(kSecondUser, c.groups, [&] {
              return rename(current.c_str(), moved.c_str()) == 0 &&
                     mkdir(current.c_str(), 0777) == 0 && chmod(current.c_str(), 0777) == 0 &&
                     symlink(victimsFile.c_str(), (current + "/out.zrs").c_str()) == 0 &&
                     symlink(victimsFile.c_str(), (current + "/out.html").c_str()) == 0;
            }));
            planted = Listing(current);
          });

      ASSERT_FALSE(swappedAt.empty()) << "the conversion took no step on the disk";
      SCOPED_TRACE("swapped before the step on " + swappedAt);
      // Its files are named by the text of the current folder that it read before the swap.
      EXPECT_TRUE(firstFile.starts_with(current + '/')) << "the first file is " << firstFile;
      EXPECT_EQ(Described(victimsFile), victimsFileWas) << "the victim's file was changed";
      EXPECT_EQ(Listing(current), planted) << "the other user's folder was changed";
      EXPECT_THAT(folder.Names("parent"), ElementsAre("moved", "proj"));
      EXPECT_TRUE(converted);
      EXPECT_THAT(folder.Names("parent/moved"), ElementsAre(name));
      const std::string written = moved + '/' + name;
      if (fs::is_regular_file(written)) {
        ExpectTheCubeAt(written, page);
      }
      fs::remove_all(parent);
    }
  }
}

// On a volume that keeps owners and modes but makes every folder open to others, the user moves a
// folder of their own that holds a file in at the temporary folder's name, right after it is made
// and before it is opened. It has the owner and the mode that the volume gives every new folder, as
// one made beside it to ask the volume has, but it is not the one that was made: it is left as it
// is, its file and its mode too, and the conversion goes on under another name.
TEST_F(Driver, TheUsersOwnFolderMovedInWhereEveryFolderIsMadeOpenIsLeftAsItIs) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the user who converts";
  std::string whyNot;
  const auto volume =
      MountedVolume::Mount(VolumeKind::Bindfs, "create-with-perms=gd+rx:od+rx", whyNot);
  if (volume == nullptr) GTEST_SKIP() << "no such volume can be mounted here: " << whyNot;
  std::string pageTemplate = PageTemplateForOthers();
  const std::string root = volume->Root();
  for (const uid_t victim : {uid_t{0}, uid_t{kOtherUser}}) {
    for (const bool page : {false, true}) {
      const std::string name = page ? "out.html" : "out.zrs";
      SCOPED_TRACE(fmt::format("{} by {}", name, victim));
      const std::string own = root + "/own";
      ASSERT_TRUE(AsUser(victim, [&] {
        if (mkdir(own.c_str(), 0700) != 0) return false;
        WriteTextFile(own + "/kept", "the user's");
        return true;
      }));
      const std::string ownWas = Described(own);
      const std::string keptWas = Described(own + "/kept");

      std::string swapped;  // the name of the temporary folder
      const std::optional<bool> converted = RunTraced(
          [&] {
            if (!Become(victim)) return false;
            const std::string target = root + '/' + name;
            return RunConversion(
                {plugin.hostModule, std::malloc, std::free},
                {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0, pageTemplate.data()}, {},
                logger);
          },
          [&](const std::string& path) {
            // The first open of a new folder of the victim's in the output's folder.
            struct stat status {};
            if (!swapped.empty() || path.find('/') != std::string::npos || path == "own" ||
                lstat((root + '/' + path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
                status.st_uid != victim) {
              return 0;
            }
            swapped = path;
            EXPECT_TRUE(AsUser(victim, [&] {
              return rename((root + '/' + path).c_str(), (root + "/aside").c_str()) == 0 &&
                     rename(own.c_str(), (root + '/' + path).c_str()) == 0;
            }));
            return 0;
          });
      if (!converted) GTEST_SKIP() << "this process may not trace a child of its own";
      ASSERT_FALSE(swapped.empty()) << "the temporary folder was not opened";
      EXPECT_TRUE(*converted) << "the conversion failed";
      const std::string moved = root + '/' + swapped;
      EXPECT_EQ(Described(moved), ownWas) << "the user's folder changed";
      EXPECT_EQ(Listing(moved), std::vector<std::string>{"kept"});
      EXPECT_EQ(Described(moved + "/kept"), keptWas);
      // Counted in the folder that the volume shows: the folder that was made is where the user
      // put it, and nothing else is left beside the output.
      EXPECT_THAT(Listing(volume->Served()), testing::UnorderedElementsAre("aside", swapped, name));
      if (*converted) ExpectTheCubeAt(root + '/' + name, page);
      volume->Clear();
    }
  }
}

// Right after the temporary folder is made beside the output, and before it is opened, another
// user moves it aside and puts a folder in its place: one of their own, which holds links named as
// the conversion's files and as the output, to a file of the converting user's; or, where the
// output's folder is root's, one of root's that others share, with the files of others. On the
// local disk and on FUSE volumes that keep owners, whether they keep modes or ignore or refuse a
// change of mode, nothing in the folder put there is made, changed, followed or taken away.
// Another's folder may be a race that was lost: the conversion goes on under another name that
// nobody can foresee. Root's own, which others may enter, would have been made with another mode:
// the conversion fails and says why.
TEST_F(Driver, AFolderSwappedInBeforeTheTemporaryFolderIsOpenedIsLeftAsItIs) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as the users of a swap";
  std::string pageTemplate = PageTemplateForOthers();
  fs::create_directory(folder / "local");
  const VolumesThatKeepOwners volumes(folder / "local");
  const struct {
    const char* what;
    uid_t parentOwner;
    bool roots;  // what is put in the folder's place: a shared folder of root's, or the attacker's
  } places[] = {
      {"their own folder in root's", 0, false},
      {"their own folder in theirs", kSecondUser, false},
      {"root's shared folder in root's", 0, true},
  };
  for (const auto& [volumeName, volume, setUp] : volumes.Places()) {
    for (const uid_t victim : {uid_t{0}, uid_t{kOtherUser}}) {
      for (const auto& place : places) {
        for (const bool page : {false, true}) {
          const std::string name = page ? "out.html" : "out.zrs";
          SCOPED_TRACE(fmt::format("{} by {} on {}, {}", name, victim, volumeName, place.what));
          const std::string victimsFile = PlaceVictimsFile(folder, victim);
          const std::string victimsFileWas = Described(victimsFile);
          // What the test puts there is made where its modes can be set, and looked at where it
          // is.
          const std::string parent = volume + "/shared";
          const std::string made = setUp + "/shared";
          fs::create_directory(made);
          ASSERT_EQ(chown(made.c_str(), place.parentOwner, place.parentOwner), 0);
          ASSERT_EQ(chmod(made.c_str(), 0777), 0);
          const std::string putThere = made + "/theirs";
          fs::create_directory(putThere);
          ASSERT_EQ(chmod(putThere.c_str(), 0777), 0);
          if (place.roots) {
            WriteTextFile(putThere + "/kept", "somebody's");
          } else {
            ASSERT_EQ(chown(putThere.c_str(), kSecondUser, kSecondUser), 0);
            ASSERT_TRUE(AsUser(kSecondUser, [&] {
              for (const std::string file : {"_digest.zri", "_meshes.zri", name.c_str()}) {
                if (symlink(victimsFile.c_str(), (putThere + '/' + file).c_str()) != 0) {
                  return false;
                }
              }
              return true;
            }));
          }
          const std::vector<std::string> planted = Listing(putThere);
          const std::string putThereWas = Described(putThere);
          // Root's own folder is root's, but others may enter it.
          const bool refused = place.roots && victim == 0;
          const std::string refusal = fmt::format(
              "': {}.", std::error_code(Store::PrivateFolderError::NotPrivate).message());

          std::string swapped;  // the name of the temporary folder
          const std::optional<bool> asExpected = RunTraced(
              [&] {
                if (!Become(victim)) return false;
                const std::string target = parent + '/' + name;
                const bool converted = RunConversion(
                    {plugin.hostModule, std::malloc, std::free},
                    {modelFile, target.c_str(), page ? "HTML" : "ZRS", 0, pageTemplate.data()}, {},
                    logger);
                // The swap is seen only by the process that traces this one.
                const std::string start = "Unable to create the temporary folder '" + parent + '/';
                return refused ? !converted && std::ranges::any_of(logger.lines,
                                                                   [&](const std::string& line) {
                                                                     return line.find(start) !=
                                                                                std::string::npos &&
                                                                            line.ends_with(refusal);
                                                                   })
                               : converted;
              },
              [&](const std::string& path) {
                // The first open of a new folder of the victim's in the output's folder.
                struct stat status {};
                if (!swapped.empty() || path.find('/') != std::string::npos || path == "theirs" ||
                    lstat((parent + '/' + path).c_str(), &status) != 0 ||
                    !S_ISDIR(status.st_mode) || status.st_uid != victim) {
                  return 0;
                }
                swapped = path;
                EXPECT_TRUE(AsUser(kSecondUser, [&] {
                  return rename((parent + '/' + path).c_str(), (parent + "/aside").c_str()) == 0 &&
                         rename((parent + "/theirs").c_str(), (parent + '/' + path).c_str()) == 0;
                }));
                return 0;
              });
          if (!asExpected) GTEST_SKIP() << "this process may not trace a child of its own";
          ASSERT_FALSE(swapped.empty()) << "the temporary folder was not opened";
          EXPECT_TRUE(*asExpected)
              << (refused ? "the conversion was not refused its folder" : "the conversion failed");
          EXPECT_EQ(Listing(made + '/' + swapped), planted) << "the folder put there changed";
          EXPECT_EQ(Described(made + '/' + swapped), putThereWas);
          EXPECT_EQ(Described(victimsFile), victimsFileWas) << "the victim's file changed";
          // The folder that was made is where the other user put it.
          if (refused) {
            EXPECT_THAT(Listing(made), testing::UnorderedElementsAre("aside", swapped));
          } else {
            EXPECT_THAT(Listing(made), testing::UnorderedElementsAre("aside", swapped, name));
            const std::string written = made + '/' + name;
            ExpectTheCubeAt(written, page);
          }
          // Through the volume, so that what it may hold in its caches goes too.
          fs::remove_all(parent);
        }
      }
    }
  }
  if (!volumes.WhyNot().empty()) GTEST_SKIP() << "not on every volume: " << volumes.WhyNot();
}

// Without anybody else: a relative output path that goes through the user's own links, from a
// current folder that was entered through a link too.
TEST_F(Driver, ARelativeOutputFollowsTheUsersOwnLinks) {
  namespace fs = std::filesystem;
  const auto before = fs::current_path();
  const ScopeExit restore([&] { fs::current_path(before); });
  const std::string pageTemplate = TemplateOf("<!-- ZR_MODEL_DATA -->");
  for (const char* path : {"real/proj", "real/other", "elsewhere", "other"}) {
    fs::create_directories(folder / path);
  }
  fs::create_directory_symlink("real", folder / "link");
  fs::create_directory_symlink(folder / "elsewhere", folder / "real/proj/work");
  fs::create_directory_symlink("../other", folder / "real/proj/sibling");
  // Out of the folder that the link at "work" leads to, not out of "work" by its text.
  fs::create_symlink("../other/up.zrs", folder / "elsewhere/up.zrs");
  const auto everything = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Root())) {
      names.push_back(entry.path().lexically_relative(folder.Root()));
    }
    std::ranges::sort(names);
    return names;
  };
  const std::vector<std::string> was = everything();
  const struct {
    const char* output;
    const char* written;  // in the test's folder
  } cases[] = {
      {"out.zrs", "real/proj/out.zrs"},
      {"./work/out.zrs", "elsewhere/out.zrs"},
      {"sibling/out.html", "real/other/out.html"},
      {"work/up.zrs", "other/up.zrs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    fs::current_path(folder / "link/proj");
    const bool page = std::string_view(c.output).ends_with(".html");
    EXPECT_EQ(Use(c.output, page ? "HTML" : "ZRS", 0, page ? pageTemplate.c_str() : nullptr), 1u);
    fs::current_path(before);
    std::vector<std::string> expected = was;
    expected.push_back(c.written);
    std::ranges::sort(expected);
    ASSERT_EQ(everything(), expected);
    const std::string written = folder / c.written;
    ExpectTheCubeAt(written, page);
    fs::remove(written);
  }
}

// Somebody else has made a name in a shared folder a link to a folder of their own, which anybody
// may write and which holds a link to a file of the victim's. The victim converts to that name
// directly, or through a link of their own at the output's name or on the way to it.
TEST_F(Driver, ALinkOfSomebodyElseOnTheWayToTheOutputIsRefused) {
  namespace fs = std::filesystem;
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two other users";
  fs::permissions(folder.Root(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  const std::string shared = folder / "shared";
  const std::string theirs = folder / "theirs";
  const std::string project = shared + "/proj";
  for (const auto& [path, owner, mode] :
       {std::tuple(shared, 0u, 01777), {theirs, kSecondUser, 0777}}) {
    fs::create_directory(path);
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
  }
  ASSERT_TRUE(AsUser(kSecondUser, [&] { return symlink(theirs.c_str(), project.c_str()) == 0; }));

  for (const uid_t victim : {kOtherUser, uid_t{0}}) {
    const std::string own = folder / (victim == 0 ? "root" : "home");
    const std::string victimsFile = own + (victim == 0 ? "/passwd" : "/.bashrc");
    WriteTextFile(victimsFile, "victim's");
    for (const std::string& path : {own, victimsFile}) {
      ASSERT_EQ(chown(path.c_str(), victim, victim), 0);
    }
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    ASSERT_EQ(chmod(victimsFile.c_str(), 0644), 0);
    const std::string victimsFileWas = Described(victimsFile);
    const auto asVictim = [&](const std::function<bool()>& work) {
      return victim == 0 ? work() : AsUser(victim, work);
    };
    ASSERT_TRUE(AsUser(kSecondUser, [&] {
      return symlink(victimsFile.c_str(), (theirs + "/out.zrs").c_str()) == 0;
    }));
    ASSERT_TRUE(asVictim([&] {
      return symlink((project + "/out.zrs").c_str(), (own + "/link.zrs").c_str()) == 0 &&
             symlink(project.c_str(), (own + "/work").c_str()) == 0;
    }));
    for (const std::string& output :
         {project + "/out.zrs", own + "/link.zrs", own + "/work/out.zrs"}) {
      SCOPED_TRACE(testing::Message() << output << " for " << victim);
      EXPECT_TRUE(asVictim([&] { return Use(output.c_str(), "ZRS") == 0; }));
      EXPECT_EQ(Described(victimsFile), victimsFileWas);
      EXPECT_THAT(Listing(theirs), ElementsAre("out.zrs -> " + victimsFile));
      EXPECT_THAT(folder.Names("shared"), ElementsAre("proj"));
      EXPECT_THAT(folder.Names(fs::path(own).filename().string()),
                  testing::UnorderedElementsAre(fs::path(victimsFile).filename().string(),
                                                "link.zrs", "work"));
    }
    fs::remove(theirs + "/out.zrs");
  }
}

TEST_F(Driver, ATemporaryFolderUnderAnotherNameKeepsToThePathLimit) {
  // So deep that a name drawn at random makes a path of 260 units, and the usual name a shorter
  // one.
  constexpr size_t kRandomNameLength = 19;
  const std::string deep =
      folder / std::string(260 - kRandomNameLength - 2 - folder.Root().size(), 'd');
  const std::time_t now = std::time(nullptr);
  for (std::time_t second = now; second <= now + 2; ++second) {
    const std::string usual = fmt::format("{}/{}{}", deep, second, getpid());
    ASSERT_LT(usual.size(), 260u);
    WriteTextFile(usual, "keep");
  }

  EXPECT_EQ(Use((deep + "/model.zrs").c_str(), "ZRS"), 0u);
  const std::string prefix =
      "Failed to clean temporary folder, path too long (path length > 260): '" + deep + '/';
  ASSERT_TRUE(errors.starts_with(prefix)) << errors;
  const std::string kept = errors.substr(prefix.size(), kRandomNameLength);
  EXPECT_EQ(errors.substr(prefix.size() + kRandomNameLength), "'.\n");
  EXPECT_THAT(kept, testing::MatchesRegex("([0-9A-F]{4}-){3}[0-9A-F]{4}"));
  EXPECT_TRUE(std::filesystem::is_directory(deep + '/' + kept));
}

TEST_F(Driver, FloatingPointTrapsOfTheHostAreMasked) {
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  EXPECT_EQ(Use(output.c_str(), "ZRS"), 1u);
  EXPECT_EQ(fedisableexcept(FE_ALL_EXCEPT), 0);
}

// A binding lasts for the process, so this needs one in which none has succeeded yet.
TEST_F(Driver, AFailedBindingGivesZeroAndTheNextConversionTriesAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto attempts = [&] {
    const auto use = [&] {
      return plugin.use(modelFile.handle, output.c_str(), "ZRS", 0, 0, 0, nullptr);
    };
    plugin.init(nullptr, std::malloc, std::free);
    const uint32_t withoutModule = use();
    plugin.init(plugin.hostModule, std::malloc, std::free);
    StandIn::FailFunction("KVXDllInitialize");
    const uint32_t uninitialised = use();
    StandIn::ClearFaults();
    fmt::print(stderr, "results {} {} {}", withoutModule, uninitialised, use());
    std::filesystem::remove_all(folder.Root());
    std::filesystem::remove_all(templates.Root());
    std::_Exit(0);
  };
  EXPECT_EXIT(attempts(), testing::ExitedWithCode(0), "results 0 0 1");
}

// The names that a conversion by the process `processId` takes first in `folder`, from a second
// ago until well after the conversion has begun.
std::vector<std::string> UsualNamesIn(const std::string& folder, std::string_view processId) {
  std::vector<std::string> names;
  const std::time_t now = std::time(nullptr);
  for (std::time_t second = now - 1; second <= now + 30; ++second) {
    names.push_back(fmt::format("{}/{}{}", folder, second, processId));
  }
  return names;
}

// A bundle beside each of the names, as hard links of the one at `bundle`.
bool PlantBundlesBeside(const std::vector<std::string>& names, const std::string& bundle) {
  return std::ranges::all_of(names, [&](const std::string& name) {
    return link(bundle.c_str(), (name + ".zrz").c_str()) == 0;
  });
}

TEST_F(Driver, ABundleBesideTheUsualNameIsNotTakenForTheConversionsModel) {
  namespace fs = std::filesystem;
  // An indexed bundle of no files: its version record and its end.
  const Bytes bundle = Packed(int{'V'}, 3, int{'T'});
  const std::string original = folder / "bundle";
  WriteFile(original, bundle);
  ASSERT_TRUE(PlantBundlesBeside(UsualNamesIn(folder.Root(), std::to_string(getpid())), original));
  EXPECT_EQ(Use(output.c_str(), "ZRS"), 1u);
  EXPECT_EQ(Converted(ReadFile(output)).PlacedUnder("cube").triangles.size(), kCubeTriangles);
  EXPECT_EQ(ReadFile(original), bundle);
  EXPECT_EQ(folder.Names().size(), fs::hard_link_count(original) + 1);
  if (!CanActAsOtherUser()) GTEST_SKIP() << "only root can act as two other users";

  // Another user's, in a folder where anybody may make names, for root and for a user.
  fs::permissions(folder.Root(), fs::perms::others_exec, fs::perm_options::add);
  const std::string shared = folder / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string theirs = shared + "/bundle";
  WriteFile(theirs, bundle);
  ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  const auto plantFor = [&](std::string_view processId) {
    const std::vector<std::string> names = UsualNamesIn(shared, processId);
    EXPECT_TRUE(AsOtherUser([&] { return PlantBundlesBeside(names, theirs); }));
  };

  plantFor(std::to_string(getpid()));
  EXPECT_EQ(Use((shared + "/root.zrs").c_str(), "ZRS"), 1u);
  const bool converted = AsUserPausing(
      kSecondUser, {},
      [&](const Pause& pause) {
        return pause(std::to_string(getpid())) &&
               RunConversion({plugin.hostModule, std::malloc, std::free},
                             {modelFile, (shared + "/user.zrs").c_str(), "ZRS"}, {}, logger);
      },
      [&](const std::string& processId) { plantFor(processId); });
  EXPECT_TRUE(converted);
  for (const char* name : {"/root.zrs", "/user.zrs"}) {
    EXPECT_EQ(Converted(ReadFile(shared + name)).PlacedUnder("cube").triangles.size(),
              kCubeTriangles)
        << name;
  }
  EXPECT_EQ(ReadFile(theirs), bundle);
  EXPECT_EQ(folder.Names("shared").size(), fs::hard_link_count(theirs) + 2);
}

}  // namespace
}  // namespace ZR::Testing
