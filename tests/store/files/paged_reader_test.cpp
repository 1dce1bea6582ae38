/*
 * Checks a reader that keeps a file in memory as pages of 1 MiB, against a real file in a
 * temporary folder. The fixture is itself a PagedReader, so tests call it directly, and it gets
 * its file from a file system that counts reads and can cut them short. Those counts, with the
 * number of resident pages, show what was loaded, kept or dropped.
 */
#include "store/files/paged_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "support/faulty_file_system.h"
#include "support/noise.h"
#include "support/temp_folder.h"

namespace ZR::Store {
namespace {

using namespace Testing;

constexpr uint64_t kMiB = 1 << 20;

class PagedReaderTest : public testing::Test, public PagedReader {
 protected:
  void Write(ByteSpan bytes) { WriteFile(folder / "blobs", bytes); }
  size_t Reads() const { return disk.OperationCount(FileOperation::Read); }

  // Ensure has to succeed before Copy, and the range must lie within `contents`, which is indexed
  // unchecked.
  bool Serves(const Bytes& contents, uint64_t offset, uint64_t length) {
    if (!Ensure(offset, length)) return false;
    Bytes copy(length);
    Copy(offset, length, copy.data());
    return std::equal(copy.begin(), copy.end(), &contents[offset]);
  }

  TempFolder folder;
  FaultyFileSystem disk;

 private:
  File& GetFile() override {
    // The result is dropped, so a missing file shows up as an Ensure that fails.
    file_->OpenForRead(false);
    return *file_;
  }

  // Stays below `folder` and `disk`, as its initializer uses both.
  FileHandle file_ = disk.NewFile(folder / "blobs");
};

TEST_F(PagedReaderTest, OnlyShortRangesTakeUpPages) {
  const Bytes contents = Noise(2 * kMiB);
  Write(contents);
  Bytes bytes;
  ASSERT_TRUE(Read(7, kMiB, bytes));
  EXPECT_TRUE(std::ranges::equal(bytes, ByteSpan(contents).subspan(7, kMiB)));
  EXPECT_FALSE(Read(kMiB + 1, kMiB, bytes));
  EXPECT_EQ(ResidentPageCount(), 0u);

  ASSERT_TRUE(Read(9, 100, bytes));
  EXPECT_TRUE(std::ranges::equal(bytes, ByteSpan(contents).subspan(9, 100)));
  EXPECT_EQ(ResidentPageCount(), 1u);
}

TEST_F(PagedReaderTest, ReadsEachPageOnceUntilCleared) {
  const Bytes contents = Noise(5 * kMiB / 2);
  Write(contents);
  EXPECT_TRUE(Serves(contents, kMiB, kMiB));
  EXPECT_EQ(Reads(), 1u);
  // This straddles pages 0 and 1, and page 1 is held already, so only page 0 is read.
  EXPECT_TRUE(Serves(contents, kMiB - 4, 10));
  EXPECT_EQ(Reads(), 2u);
  EXPECT_TRUE(Serves(contents, 3, contents.size() - 3));
  EXPECT_EQ(Reads(), 3u);

  Clear();
  EXPECT_EQ(ResidentPageCount(), 0u);
  EXPECT_TRUE(Serves(contents, 0, 1));
  EXPECT_EQ(Reads(), 4u);
}

TEST_F(PagedReaderTest, FollowsAFileThatGrowsAndRefusesWhatLiesBeyond) {
  const Bytes contents = Noise(kMiB + 100);
  EXPECT_FALSE(Ensure(0, 1));
  Write(ByteSpan(contents).first(100));
  EXPECT_TRUE(Serves(contents, 0, 100));
  EXPECT_TRUE(Ensure(100, 0));
  EXPECT_FALSE(Ensure(0, 101));
  // Added in 64 bits, this end wraps round to 1, which would seem to lie within the 100 bytes.
  EXPECT_FALSE(Ensure(std::numeric_limits<uint64_t>::max(), 2));

  Write(contents);
  // Page 0 was loaded with 100 bytes, which must not pass for the whole page now.
  EXPECT_TRUE(Serves(contents, 50, kMiB + 50));
  EXPECT_EQ(ResidentPageCount(), 2u);
}

TEST_F(PagedReaderTest, APageThatWasReadShortIsNotServed) {
  const Bytes contents = Noise(1000);
  Write(contents);
  disk.Inject({.operation = FileOperation::Read, .shortTransfer = true});
  EXPECT_FALSE(Ensure(0, 10));
  EXPECT_EQ(ResidentPageCount(), 0u);
  EXPECT_TRUE(Serves(contents, 0, 1000));
}

TEST_F(PagedReaderTest, EvictsTheLeastRecentlyUsedButNeverTheRangeInHand) {
  Write({});
  std::filesystem::resize_file(folder / "blobs", 258 * kMiB);
  ASSERT_TRUE(Ensure(0, 256 * kMiB));

  // Every page but 100 and 101 is used again, and two more come in.
  ASSERT_TRUE(Ensure(0, 100 * kMiB));
  ASSERT_TRUE(Ensure(102 * kMiB, 156 * kMiB));
  EXPECT_EQ(ResidentPageCount(), 256u);
  // Still 256 + 2 reads afterwards: pages 100 and 101 were the ones dropped.
  ASSERT_TRUE(Ensure(0, 100 * kMiB));
  EXPECT_EQ(Reads(), 258u);

  // A single range may hold more than the usual 256 pages, as all of it must be resident at once.
  ASSERT_TRUE(Ensure(0, 258 * kMiB));
  EXPECT_EQ(ResidentPageCount(), 258u);
}

}  // namespace
}  // namespace ZR::Store
