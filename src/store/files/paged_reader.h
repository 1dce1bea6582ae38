#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.h"

namespace ZR::Store {

class File;

// Keeps the most recently used pages of one file in memory. The file may grow at its end between
// calls. A subclass supplies the file.
class PagedReader {
 public:
  static constexpr uint64_t kPageSize = uint64_t{1} << 20;
  // More pages than this are resident only while a single range needs them.
  static constexpr size_t kMaxResidentPages = 256;

  PagedReader() = default;
  PagedReader(const PagedReader&) = delete;
  PagedReader& operator=(const PagedReader&) = delete;
  virtual ~PagedReader() = default;

  // Makes a range resident until the next Ensure or Clear. False when it does not lie inside the
  // file or can't be read, so a range from a table of contents needs no check of its own. Moves the
  // file's position.
  [[nodiscard]] bool Ensure(uint64_t offset, uint64_t length);

  // Copies bytes of the range that the last Ensure made resident.
  void Copy(uint64_t offset, uint64_t length, void* destination) const;

  // Replaces `bytes` by a range, and fails as Ensure does. A long range gains nothing from the
  // pages and is read past them.
  [[nodiscard]] bool Read(uint64_t offset, uint64_t length, Bytes& bytes);

  // Frees every page.
  void Clear() noexcept;

  size_t ResidentPageCount() const { return residentCount_; }

 private:
  struct Page {
    std::unique_ptr<uint8_t[]> bytes;  // Null unless the page is resident.
    uint64_t lastUse = 0;
  };

  // The file to read, opened on demand. One that could not be opened makes Ensure fail.
  virtual File& GetFile() = 0;

  bool Contains(uint64_t offset, uint64_t length) const;
  bool FileHolds(uint64_t offset, uint64_t length);
  bool ReadFile(uint64_t offset, size_t length, uint8_t* destination);
  void RefreshFileSize();
  bool Load(size_t index);
  void Release(Page& page) noexcept;
  void EvictOldest();

  std::vector<Page> pages_;
  uint64_t fileSize_ = 0;
  size_t residentCount_ = 0;
  uint64_t clock_ = 0;
};

}  // namespace ZR::Store
