/*
 * Opens model files through a location, either from a directory or in place from an indexed
 * bundle, and checks the handles that come back. InBundle writes the bundle and leaves the loading
 * of its index to the caller, while InBundleOfTwo loads it too. The handles live in the fixture,
 * so they can be used after the location is gone.
 */
#include "store/files/model_location.h"

#include <gtest/gtest.h>

#include <limits>

#include "bundle_bytes.h"
#include "store/files/open_files.h"
#include "support/temp_folder.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace Testing::BundleBytes;

std::string ReadText(File& file, size_t size) {
  std::string text(size, '\0');
  text.resize(file.Read(text.data(), size));
  return text;
}

class ModelLocationTest : public testing::Test {
 protected:
  ModelLocation InBundle(const std::string& contents) {
    WriteTextFile(folder / "m.zrz", contents);
    return {FileSystem::Default(), folder / "m.zrz", /*readOnly=*/true, /*bundle=*/true};
  }

  ModelLocation InBundleOfTwo() {
    ModelLocation location = InBundle(IndexedStart() + IndexEntry("a", 10) + IndexEntry("b", 7) +
                                      End() + "0123456789" + "abcdefg" + End());
    EXPECT_TRUE(location.LoadBundleIndex());
    return location;
  }

  TempFolder folder;
  FileHandle a;
  FileHandle b;
};

TEST_F(ModelLocationTest, OpensTheFilesOfADirectoryOnce) {
  WriteTextFile(folder / "a", "kept");
  const ModelLocation writable(FileSystem::Default(), folder.Root(), false, false);
  EXPECT_TRUE(writable.OpenFile(a, "a"));
  EXPECT_EQ(a->State(), FileState::OpenForWrite);
  EXPECT_EQ(ReadText(*a, 2), "ke");
  // A handle that is already open is left as it is, with its read position: the next read goes on
  // with "pt".
  EXPECT_FALSE(writable.OpenFile(a, "a"));
  EXPECT_EQ(ReadText(*a, 2), "pt");

  const ModelLocation readOnly(FileSystem::Default(), folder.Root(), true, false);
  EXPECT_FALSE(readOnly.OpenFile(b, "a"));
  EXPECT_EQ(b->State(), FileState::SharingViolation);
  EXPECT_TRUE(readOnly.OpenFile(b, "missing"));
  EXPECT_EQ(b->State(), FileState::OpenForRead);
}

TEST_F(ModelLocationTest, EntriesShareOneDescriptorAndOutliveTheirLocation) {
  const int64_t openBefore = OpenFileCount();
  {
    const ModelLocation location = InBundleOfTwo();
    ASSERT_TRUE(location.OpenFile(a, "a"));
    EXPECT_FALSE(location.OpenFile(b, "c"));
    EXPECT_EQ(b->State(), FileState::Failed);
    ASSERT_TRUE(location.OpenFile(b, "b"));
  }
  // Opening the entries leaves the count as it was; it is two higher after both have been read.
  EXPECT_EQ(OpenFileCount(), openBefore);
  EXPECT_EQ(ReadText(*a, 4), "0123");
  EXPECT_EQ(ReadText(*b, 4), "abcd");
  // Asking for 99 bytes returns the 6 that are left of a and does not run on into b, which follows
  // it in the bundle.
  EXPECT_EQ(ReadText(*a, 99), "456789");
  EXPECT_EQ(OpenFileCount(), openBefore + 2);

  a->Close();
  EXPECT_EQ(ReadText(*b, 99), "efg");
  b->Close();
  EXPECT_EQ(OpenFileCount(), openBefore);
}

TEST_F(ModelLocationTest, AnEntryIsAReadOnlyWindow) {
  ASSERT_TRUE(InBundleOfTwo().OpenFile(a, "a"));
  EXPECT_EQ(a->Size(), 10);
  EXPECT_EQ(a->Seek(11, SeekOrigin::Begin), -1);
  // After the refused seek nothing is read, although nothing had been read before it either; a
  // later valid seek makes the handle usable again.
  EXPECT_EQ(ReadText(*a, 1), "");
  EXPECT_EQ(a->Seek(-11, SeekOrigin::End), -1);
  // The size of 10 plus this offset does not fit in int64_t, so the seek has to be refused, not
  // wrapped.
  EXPECT_EQ(a->Seek(std::numeric_limits<int64_t>::max(), SeekOrigin::End), -1);
  EXPECT_EQ(a->Seek(-2, SeekOrigin::End), 8);
  EXPECT_EQ(ReadText(*a, 5), "89");
  EXPECT_EQ(a->Seek(-9, SeekOrigin::Current), 1);
  EXPECT_EQ(a->OpenForWrite(true, true), FileState::Failed);
}

TEST_F(ModelLocationTest, OnlyASoundIndexedBundleIsReadInPlace) {
  // In turn: no data at all, a bundle without an index, and an entry of 100 bytes with only 5
  // after the index.
  for (const std::string& contents : {std::string(), StreamStart() + End(),
                                      IndexedStart() + IndexEntry("a", 100) + End() + "short"}) {
    ModelLocation location = InBundle(contents);
    EXPECT_FALSE(location.LoadBundleIndex());
    EXPECT_FALSE(location.OpenFile(a, "a"));
  }
}

}  // namespace
}  // namespace ZR::Store
