/*
 * Presents a file as its stored bytes followed by the pending ones, with offsets running through
 * both. Reads take the stored part from a window or the disk and the rest from memory; small
 * appends gather in the pending bytes until a batch is full. What is written passes through
 * WriteToDisk, which advances the stored size only after a complete write.
 */
#include "store/payload/model_file.h"

#include <algorithm>
#include <cstring>

#include "base/scope_exit.h"
#include "store/files/file_errors.h"

namespace ZR::Store {
namespace {

// Appends are gathered up to this size; anything as large goes straight to the file.
constexpr size_t kBatchSize = 256 << 10;

}  // namespace

Path ModelFile::GetPath() const { return source_.location.GetPath() / name_; }

bool ModelFile::Open() {
  if (file_ != nullptr && file_->IsOpen()) return true;
  if (!source_.location.OpenFile(file_, name_)) return false;
  ++*source_.openCount;

  // Bytes that are still pending were promised the offsets after the size known so far.
  if (!pending_.empty()) return true;
  const int64_t size = file_->Size();
  // Closed again, so that a later call tries afresh instead of taking the file as open with an
  // unknown size.
  if (size < 0) {
    file_->Close();
    return false;
  }
  storedSize_ = static_cast<uint64_t>(size);
  return true;
}

void ModelFile::OpenOrThrow() {
  if (!Open()) ThrowUnableToOpen(source_.sink, GetPath());
}

uint64_t ModelFile::Size() { return Open() ? storedSize_ + pending_.size() : 0; }

bool ModelFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  const uint64_t size = Size();
  // Subtracting avoids overflow. With 100 bytes stored and 20 pending, a read of 15 at 90 takes 10
  // from the file and 5 from the start of the pending bytes.
  if (offset > size || bytes.size() > size - offset) return false;

  const size_t stored = offset < storedSize_ ? std::min(bytes.size(), storedSize_ - offset) : 0;
  if (stored < bytes.size()) {
    std::memcpy(&bytes[stored], &pending_[offset + stored - storedSize_], bytes.size() - stored);
  }
  return stored == 0 || ReadStored(offset, bytes.first(stored));
}

bool ModelFile::ReadStored(uint64_t offset, std::span<uint8_t> bytes) {
  if (offset < windowOffset_ || offset + bytes.size() > windowOffset_ + window_.size()) {
    if (bytes.size() >= windowSize_) return ReadFromDisk(offset, bytes);

    // The window extends the way that the reader is going: a stream takes keyed data last first.
    const uint64_t end = offset + bytes.size();
    ScopeExit forget([&] { window_.clear(); });
    // With a 16384-byte window at 32768, a read of 100 bytes at 32000 ends at 32100, so the new
    // window starts at 15716.
    windowOffset_ = offset < windowOffset_ ? end - std::min(end, windowSize_) : offset;
    window_.resize(std::min(windowSize_, storedSize_ - windowOffset_));
    if (!ReadFromDisk(windowOffset_, window_)) return false;
    forget.Cancel();
  }
  std::memcpy(bytes.data(), &window_[offset - windowOffset_], bytes.size());
  return true;
}

bool ModelFile::ReadFromDisk(uint64_t offset, std::span<uint8_t> bytes) {
  return file_->Seek(static_cast<int64_t>(offset), SeekOrigin::Begin) >= 0 &&
         file_->Read(bytes.data(), bytes.size()) == bytes.size();
}

uint64_t ModelFile::Append(ByteSpan bytes) {
  OpenOrThrow();
  // Stays right after the flush below, which only moves bytes from pending to stored: 1000 + 200
  // becomes 1200 + 0.
  const uint64_t offset = storedSize_ + pending_.size();
  if (pending_.size() + bytes.size() > kBatchSize) Flush();
  if (bytes.size() >= kBatchSize) {
    WriteToDisk(bytes);
  } else {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  }
  return offset;
}

void ModelFile::Flush() {
  if (pending_.empty()) return;
  OpenOrThrow();
  WriteToDisk(pending_);
  pending_.clear();
}

void ModelFile::WriteToDisk(ByteSpan bytes) {
  // Blobs first: if that throws, no entry pointing at them has been written.
  if (blobs_ != nullptr) blobs_->Flush();

  const auto seekToEnd = [&] {
    return file_->Seek(static_cast<int64_t>(storedSize_), SeekOrigin::Begin) >= 0;
  };
  if (!seekToEnd() || file_->Write(bytes.data(), bytes.size()) != bytes.size()) {
    // Half a block at the end of a table of contents would make the whole model unreadable.
    if (seekToEnd()) file_->SetEnd();
    ThrowUnableToWrite(source_.sink, GetPath());
  }
  storedSize_ += bytes.size();
}

void ModelFile::Close() {
  if (file_ == nullptr && pending_.empty()) return;
  const ScopeExit closeAnyway([&] { file_.reset(); });
  window_ = Bytes();
  Flush();
  pending_ = Bytes();
  // Not null here: when there were pending bytes but no file, Flush has opened it.
  CloseOrThrow(*file_, source_.sink);
}

File& ModelFile::Unbuffered() {
  Open();
  Flush();
  return *file_;
}

// The end is fixed here, so later appends stay out of reach. An offset past it is cut to the end,
// and the first read of a value then throws.
FileCursor::FileCursor(ModelFile& file, uint64_t offset)
    : file_(file), end_(file.Size()), position_(std::min(offset, end_)) {}

void FileCursor::ReadInto(void* destination, size_t size) {
  Require(size);
  if (!file_.ReadAt(position_, {static_cast<uint8_t*>(destination), size})) throw OutOfBytes();
  position_ += size;
}

void FileCursor::Skip(uint64_t size) {
  Require(size);
  position_ += size;
}

}  // namespace ZR::Store
