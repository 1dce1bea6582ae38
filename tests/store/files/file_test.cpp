/*
 * Checks the file handles that a file system gives out, against real files in a temporary folder,
 * and reads results back past the handle to see what reached the disk. A handle names a path and
 * holds nothing open until one of its open calls succeeds; the same handle may then be closed or
 * opened another way. The cases cover creation and truncation, links, seeking, sharing between
 * handles, injected write faults, ownership on a mounted volume, partial reads and the process's
 * limit of open files.
 */
#include "zr/store/file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "store/files/file_errors.h"
#include "store/files/open_files.h"
#include "support/faulty_file_system.h"
#include "support/mounted_volume.h"
#include "support/noise.h"
#include "support/recording_sink.h"
#include "support/temp_folder.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;

class FileTest : public testing::Test {
 protected:
  FileHandle NewFile() { return FileSystem::Default().NewFile(path); }

  TempFolder folder;
  // Declared after the folder because members are initialized in that order and this one is built
  // from it. The name holds UTF-8 of two and three bytes a character and a space, so the tests
  // that use it cover such names too.
  const std::string path = folder / "Geh\xC3\xA4use \xE6\xAD\xAF\xE8\xBB\x8A.zri";
};

TEST_F(FileTest, CreatesAndTruncatesOnlyWhenAsked) {
  const FileHandle file = NewFile();
  EXPECT_EQ(file->OpenForRead(false), FileState::Failed);
  EXPECT_EQ(file->OpenForWrite(false, false), FileState::Failed);
  EXPECT_EQ(file->OpenForRead(true), FileState::OpenForRead);
  // Open for reading only, so nothing is transferred; the file that the open created stays empty.
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(ReadTextFile(path), "");

  WriteTextFile(path, "abcdef");
  EXPECT_EQ(file->OpenForWrite(true, false), FileState::OpenForWrite);
  EXPECT_EQ(file->Write("X", 1), 1u);
  // Truncation belongs to the opening: the handle already has the file open for writing, so the
  // flag does nothing and "Xbcdef" survives. After the close below, the same call empties the
  // file.
  EXPECT_EQ(file->OpenForWrite(true, true), FileState::OpenForWrite);  // Open already.
  EXPECT_EQ(ReadTextFile(path), "Xbcdef");

  EXPECT_TRUE(file->Close());
  file->OpenForWrite(true, true);
  EXPECT_EQ(ReadTextFile(path), "");
}

TEST_F(FileTest, OpensAnExistingFileForWritingOnlyWhereItIsNoLink) {
  const FileHandle file = NewFile();
  EXPECT_EQ(file->OpenExistingForWrite(), FileState::Failed);
  // The failed open must not leave a new file behind.
  EXPECT_THAT(folder.Names(), testing::IsEmpty());

  const std::string named = folder / "named";
  WriteTextFile(named, "abc");
  std::filesystem::create_symlink(named, path);
  EXPECT_EQ(file->OpenExistingForWrite(), FileState::Failed);
  EXPECT_EQ(file->Write("X", 1), 0u);

  std::filesystem::remove(path);
  // The same file now stands at the path itself, so only the link can have been the reason for the
  // refusal above.
  std::filesystem::rename(named, path);
  EXPECT_EQ(file->OpenExistingForWrite(), FileState::OpenForWrite);
  EXPECT_EQ(file->Write("X", 1), 1u);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadTextFile(path), "Xbc");
}

TEST_F(FileTest, SeeksReadsAndCuts) {
  WriteTextFile(path, "abcdef");
  const FileHandle file = NewFile();
  char text[8] = {};
  // Before any open, size and position are -1 and a read gives 0 bytes.
  EXPECT_EQ(file->Size(), -1);
  EXPECT_EQ(file->Seek(0, SeekOrigin::Begin), -1);
  EXPECT_EQ(file->Read(text, 1), 0u);

  file->OpenForWrite(false, false);
  // Six bytes less 2 is position 4, so a read of 5 gets only "ef" and ends at 6. Going back 3
  // gives position 3, where the file is cut to "abc".
  EXPECT_EQ(file->Seek(-2, SeekOrigin::End), 4);
  EXPECT_EQ(file->Read(text, 5), 2u);
  EXPECT_STREQ(text, "ef");
  EXPECT_EQ(file->Seek(-3, SeekOrigin::Current), 3);
  EXPECT_TRUE(file->SetEnd());
  EXPECT_TRUE(file->Flush());
  EXPECT_EQ(file->Size(), 3);
  // 5 << 30 is 5368709120, more than 32 bits hold, so offsets must stay 64 bits wide all the way.
  // It also lies far past the end, which a seek allows.
  EXPECT_EQ(file->Seek(int64_t{5} << 30, SeekOrigin::Begin), int64_t{5} << 30);
}

TEST_F(FileTest, NeedsAPathThatIsNoDirectory) {
  FileSystem& disk = FileSystem::Default();
  EXPECT_EQ(disk.NewEmptyFile()->OpenForWrite(true, true), FileState::Failed);
  EXPECT_EQ(disk.NewFile(folder.Root())->OpenForRead(false), FileState::Failed);
  EXPECT_EQ(disk.NewFile("a")->GetPath().Native(), std::filesystem::current_path() / "a");
}

TEST_F(FileTest, ReadersShareAndAWriterDoesNot) {
  WriteTextFile(path, "kept");
  // Other files may be open in the process, so only differences from this count are compared.
  const int64_t openBefore = OpenFileCount();
  FileHandle first = NewFile();
  FileHandle second = NewFile();
  EXPECT_EQ(first->OpenForRead(false), FileState::OpenForRead);
  EXPECT_EQ(second->OpenForRead(false), FileState::OpenForRead);
  EXPECT_EQ(OpenFileCount(), openBefore + 2);

  // The second handle gives up its own read open before it tries to write, hence one open file
  // fewer, and the first reader still blocks it. The text must survive although truncation was
  // asked for: the file may be emptied only once the writer has it alone.
  EXPECT_EQ(second->OpenForWrite(true, true), FileState::SharingViolation);
  EXPECT_EQ(ReadTextFile(path), "kept");
  EXPECT_EQ(OpenFileCount(), openBefore + 1);

  // The first handle is now the only holder, and its own read open does not stand in its way.
  EXPECT_EQ(first->OpenForWrite(false, false), FileState::OpenForWrite);
  EXPECT_EQ(second->OpenForRead(false), FileState::SharingViolation);
  first.reset();
  EXPECT_EQ(OpenFileCount(), openBefore);
  EXPECT_EQ(second->OpenForWrite(false, false), FileState::OpenForWrite);
}

TEST_F(FileTest, IsNotInheritedByProgramsThatTheHostStarts) {
  // dup takes the lowest free descriptor, and closing it frees that number for the next open. This
  // holds only while nothing else in the process opens or closes a descriptor in between.
  const int nextDescriptor = dup(STDERR_FILENO);
  close(nextDescriptor);
  const FileHandle file = NewFile();
  file->OpenForWrite(true, true);
  EXPECT_EQ(fcntl(nextDescriptor, F_GETFD), FD_CLOEXEC);
}

TEST_F(FileTest, AWriteThatFallsShortIsReportedAndThrown) {
  FaultyFileSystem disk;
  RecordingSink sink;
  const FileHandle file = disk.NewFile(path);
  CreateOrThrow(*file, &sink);
  // Only the second write falls short, passing on half of its four bytes: "abcd", "ab" and "abcd"
  // make "abcdababcd". The fault on closing names another file, so it must not touch this one.
  disk.Inject({.operation = FileOperation::Write, .nth = 2, .shortTransfer = true});
  disk.Inject({.operation = FileOperation::Close, .fileName = "another.zri"});
  const auto write = [&] { WriteOrThrow(*file, AsBytes(std::string_view("abcd")), &sink); };

  write();
  EXPECT_EQ(ThrownText(write), "Unable to write data: " + path);
  write();
  CloseOrThrow(*file, &sink);
  EXPECT_EQ(ReadTextFile(path), "abcdababcd");
  EXPECT_THAT(sink.Messages(), testing::ElementsAre("Unable to write data: " + path));
}

// A volume that shows every file with one owner would give the file behind it to that owner, on
// its own side, if a file were given the owner and group that it shows already.
TEST_F(FileTest, IsNotGivenTheOwnerAndGroupThatItShowsAlready) {
  constexpr uint32_t kShown = 1001;
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  std::string whyNot;
  const std::string shownAs =
      "force-user=" + std::to_string(kShown) + ",force-group=" + std::to_string(kShown);
  const auto volume = MountedVolume::Mount(VolumeKind::Bindfs, shownAs, whyNot);
  if (volume == nullptr) GTEST_SKIP() << "no bindfs volume can be mounted here: " << whyNot;
  const FileHandle file = FileSystem::Default().NewFile(Path::FromUtf8(volume->Root() + "/shown"));
  ASSERT_EQ(file->CreateNew(0600), FileState::OpenForWrite);
  const std::optional<FileStatus> shown = file->Status();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->owner, kShown);
  ASSERT_EQ(shown->group, kShown);

  EXPECT_TRUE(file->SetOwner(kShown, kShown));
  struct stat behind {};
  ASSERT_EQ(stat((volume->Served() + "/shown").c_str(), &behind), 0);
  // Root made the file, so 0 shows that no change of owner reached it; 1001 would mean that one
  // did.
  EXPECT_EQ(behind.st_uid, 0U);
  EXPECT_EQ(behind.st_gid, 0U);
}

// A pipe hands over far less than this in one call.
TEST(FileThreads, AReadGoesOnAfterAPartialTransfer) {
  const TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  const Bytes sent = Noise(300'000);
  // Opening a FIFO waits for the other end, so the writer needs a thread of its own. It is
  // declared after the folder and the bytes, and so is joined before they are destroyed.
  const std::jthread writer([&] { WriteFile(folder / "pipe", sent); });

  const FileHandle file = FileSystem::Default().NewFile(folder / "pipe");
  file->OpenForRead(false);
  Bytes received(sent.size());
  EXPECT_EQ(file->Read(received.data(), received.size()), sent.size());
  EXPECT_TRUE(received == sent);
}

// The limit is raised once in a process, so each case needs a new one.
TEST(OpenFileLimitDeathTest, IsRaisedAsFarAsAllowedAndNeverLowered) {
  // This style runs each death test in a freshly started process, where the limit has not been
  // raised yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto exitWhetherItIs = [](uint32_t expected, rlimit start) {
    _exit(setrlimit(RLIMIT_NOFILE, &start) == 0 && GetOpenFileLimit() == expected ? 0 : 1);
  };
  // The pairs are the soft and the hard limit. A soft 100 rises to 2048 under a hard 4096, but
  // only to 500 where that is the hard limit, and 3000 stays as it is.
  EXPECT_EXIT(exitWhetherItIs(2048, {100, 4096}), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exitWhetherItIs(500, {100, 500}), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exitWhetherItIs(3000, {3000, 4096}), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ZR::Store
