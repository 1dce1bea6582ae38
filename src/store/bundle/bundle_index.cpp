#include "store/bundle/bundle_index.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "store/bundle/bundle_reader.h"
#include "store/files/open_files.h"

namespace ZR::Store {

class BundleIndex {
 public:
  BundleIndex(FileHandle bundle, std::vector<BundleEntry> entries)
      : bundle_(std::move(bundle)), entries_(std::move(entries)) {}

  const BundleEntry* Find(std::string_view name) const {
    const auto found = std::ranges::find(entries_, name, &BundleEntry::name);
    return found != entries_.end() ? &*found : nullptr;
  }

  void EntryOpened() noexcept { ++openEntryCount_; }

  void EntryClosed() noexcept {
    if (--openEntryCount_ > 0) return;
    bundle_->Close();
    entriesCounted_.reset();
  }

  // Seeks every time, because the entries take turns at the one descriptor.
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) {
    if (bundle_->OpenForRead(/*create=*/false) != FileState::OpenForRead) return 0;
    if (!entriesCounted_) entriesCounted_.emplace();
    if (bundle_->Seek(static_cast<int64_t>(offset), SeekOrigin::Begin) < 0) return 0;
    return bundle_->Read(buffer, size);
  }

 private:
  FileHandle bundle_;
  std::vector<BundleEntry> entries_;
  size_t openEntryCount_ = 0;
  // The entries together count as one open file, besides the bundle itself.
  std::optional<CountedOpenFile> entriesCounted_;
};

namespace {

class BundleEntryFile final : public File {
 public:
  BundleEntryFile(std::shared_ptr<BundleIndex> index, std::string_view name)
      : index_(std::move(index)), entry_(index_ ? index_->Find(name) : nullptr) {}
  ~BundleEntryFile() override { Close(); }

 private:
  // The position after a seek that left the entry. Nothing can be read there.
  static constexpr int64_t kNowhere = -1;

  FileState OpenOs(bool readOnly, bool /*create*/, bool /*truncate*/) override {
    if (entry_ == nullptr || !readOnly) return FileState::Failed;
    index_->EntryOpened();
    position_ = 0;
    return FileState::OpenForRead;
  }

  FileState CreateNewOs(uint32_t /*permissions*/) override { return FileState::Failed; }
  FileState OpenExistingForWriteOs() override { return FileState::Failed; }

  bool CloseOs() noexcept override {
    index_->EntryClosed();
    return true;
  }

  int64_t SeekOs(int64_t offset, SeekOrigin origin) override {
    const int64_t size = SizeOs();
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) base = size;
    position_ = offset >= -base && offset <= size - base ? base + offset : kNowhere;
    return position_;
  }

  int64_t SizeOs() override { return static_cast<int64_t>(entry_->size); }

  size_t ReadOs(void* buffer, size_t size) override {
    if (position_ == kNowhere || position_ == SizeOs()) return 0;
    const auto start = static_cast<uint64_t>(position_);
    const size_t count =
        index_->ReadAt(entry_->offset + start, buffer, std::min(size, entry_->size - start));
    position_ += static_cast<int64_t>(count);
    return count;
  }

  size_t WriteOs(const void* /*buffer*/, size_t /*size*/) override { return 0; }
  bool SetEndOs() override { return false; }
  bool FlushOs() override { return false; }
  bool SetPermissionsOs(uint32_t /*permissions*/) override { return false; }
  bool SetOwnerOs(uint32_t /*owner*/, uint32_t /*group*/) override { return false; }
  bool SetAccessListOs(const AccessList& /*list*/) override { return false; }
  std::optional<FileStatus> StatusOs() override { return std::nullopt; }

  std::shared_ptr<BundleIndex> index_;
  const BundleEntry* entry_;
  int64_t position_ = kNowhere;
};

}  // namespace

std::shared_ptr<BundleIndex> ReadBundleIndex(const Path& bundle, FileSystem& fileSystem) {
  try {
    FileHandle file = OpenBundle(fileSystem.Normalize(bundle), fileSystem, nullptr);
    if (ReadBundleHeader(*file, nullptr) != BundleLayout::Indexed) return nullptr;
    std::vector<BundleEntry> entries = ReadBundleEntries(*file, nullptr);
    file->Close();
    return std::make_shared<BundleIndex>(std::move(file), std::move(entries));
  } catch (const std::exception&) {
    return nullptr;
  }
}

FileHandle NewBundleEntryFile(std::shared_ptr<BundleIndex> index, std::string_view name) {
  return std::make_unique<BundleEntryFile>(std::move(index), name);
}

}  // namespace ZR::Store
