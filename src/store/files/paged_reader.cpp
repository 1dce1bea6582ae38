/*
 * Serves ranges of a file from pages loaded on demand. Ensure checks the range against the known
 * size, loads what is missing and stamps each page it uses with the clock; Copy then takes the
 * bytes from memory alone. Read does both for a short range. The file's size is asked for again
 * only when a range does not fit the known one.
 */
#include "store/files/paged_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "zr/store/file.h"

namespace ZR::Store {

bool PagedReader::Ensure(uint64_t offset, uint64_t length) {
  if (!FileHolds(offset, length)) return false;
  if (length == 0) return true;

  ++clock_;
  const size_t first = offset / kPageSize;
  // Subtracting 1 makes the end inclusive: offset 1048570 with length 6 needs page 0 alone, with
  // length 7 also page 1. A length of 0 would wrap here, so it returns earlier.
  const size_t last = (offset + length - 1) / kPageSize;
  for (size_t index = first; index <= last; ++index) {
    if (!pages_[index].bytes && !Load(index)) return false;
    pages_[index].lastUse = clock_;
  }
  // Evicting after the loop is what keeps the range whole, as its pages all bear the current clock
  // by now.
  if (residentCount_ > kMaxResidentPages) EvictOldest();
  return true;
}

void PagedReader::Copy(uint64_t offset, uint64_t length, void* destination) const {
  assert(Contains(offset, length));
  auto* out = static_cast<uint8_t*>(destination);
  while (length > 0) {
    const uint64_t start = offset % kPageSize;
    const uint64_t count = std::min(length, kPageSize - start);
    std::memcpy(out, &pages_[offset / kPageSize].bytes[start], count);
    out += count;
    offset += count;
    length -= count;
  }
}

bool PagedReader::Read(uint64_t offset, uint64_t length, Bytes& bytes) {
  constexpr uint64_t kLongRange = kPageSize / 16;
  if (!FileHolds(offset, length)) return false;
  bytes.resize(length);
  if (length >= kLongRange) return ReadFile(offset, length, bytes.data());
  if (!Ensure(offset, length)) return false;
  Copy(offset, length, bytes.data());
  return true;
}

void PagedReader::Clear() noexcept {
  if (residentCount_ == 0) return;
  for (Page& page : pages_) Release(page);
}

bool PagedReader::Contains(uint64_t offset, uint64_t length) const {
  // Written as a subtraction because offset + length could wrap around and pass for a small range.
  return offset <= fileSize_ && length <= fileSize_ - offset;
}

bool PagedReader::FileHolds(uint64_t offset, uint64_t length) {
  if (!Contains(offset, length)) RefreshFileSize();
  return Contains(offset, length);
}

bool PagedReader::ReadFile(uint64_t offset, size_t length, uint8_t* destination) {
  File& file = GetFile();
  return file.Seek(static_cast<int64_t>(offset), SeekOrigin::Begin) >= 0 &&
         file.Read(destination, length) == length;
}

void PagedReader::RefreshFileSize() {
  const int64_t result = GetFile().Size();
  if (result < 0 || static_cast<uint64_t>(result) == fileSize_) return;
  const auto size = static_cast<uint64_t>(result);

  // Only the pages that are whole at both sizes are still good.
  for (size_t index = std::min(size, fileSize_) / kPageSize; index < pages_.size(); ++index) {
    // At 1.5 MiB growing to 3, page 1 holds only half its bytes and goes, while page 0 stays.
    // Releasing before the resize keeps residentCount_ right when pages are cut off.
    Release(pages_[index]);
  }
  pages_.resize((size + kPageSize - 1) / kPageSize);
  fileSize_ = size;
}

bool PagedReader::Load(size_t index) {
  const uint64_t start = index * kPageSize;
  const size_t size = std::min(kPageSize, fileSize_ - start);
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (!ReadFile(start, size, bytes.get())) return false;
  // Stored only after a full read, so a failed load leaves the page absent and the count
  // unchanged.
  pages_[index].bytes = std::move(bytes);
  ++residentCount_;
  return true;
}

void PagedReader::Release(Page& page) noexcept {
  if (page.bytes) --residentCount_;
  page = {};
}

void PagedReader::EvictOldest() {
  std::vector<Page*> candidates;
  for (Page& page : pages_) {
    // Pages of the current range are no candidates, so the count may stay above the limit.
    if (page.bytes && page.lastUse != clock_) candidates.push_back(&page);
  }
  std::ranges::sort(candidates, {}, &Page::lastUse);
  for (Page* page : candidates) {
    if (residentCount_ <= kMaxResidentPages) break;
    Release(*page);
  }
}

}  // namespace ZR::Store
