#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_reader.h"
#include "base/bytes.h"
#include "store/files/model_location.h"
#include "zr/base/message_sink.h"
#include "zr/store/file.h"

namespace ZR::Store {

// What the files of one model have in common.
struct FileSource {
  ModelLocation location;
  MessageSink* sink = nullptr;
  std::shared_ptr<std::atomic<uint64_t>> openCount;  // the cache's count of files opened on demand
};

// One file of a model, which only ever grows at its end. It opens on first use, and again after it
// was closed. Small appends are gathered and small reads come from a window of the file, so neither
// costs a system call each.
class ModelFile {
 public:
  static constexpr size_t kDefaultWindowSize = 16 << 10;

  // The source must outlive the file.
  ModelFile(const FileSource& source, const char* name, size_t windowSize = kDefaultWindowSize)
      : source_(source), name_(name), windowSize_(windowSize) {}

  // A table of contents of `blobs`. It writes nothing until the blobs that it points at are
  // written.
  ModelFile(const FileSource& source, const char* name, ModelFile& blobs)
      : ModelFile(source, name) {
    blobs_ = &blobs;
  }

  Path GetPath() const;

  // Whether the file is open now.
  bool Open();
  // Throws "Unable to open file: ".
  void OpenOrThrow();

  // The length with all that was appended; 0 for a file that does not open.
  uint64_t Size();

  // Fills `bytes` from the offset on, also with what has not been written yet. False when the range
  // is not in the file or can't be read.
  [[nodiscard]] bool ReadAt(uint64_t offset, std::span<uint8_t> bytes);

  // Returns the offset of the bytes. When it throws "Unable to open file: " or "Unable to write
  // data: ", it has taken none of them.
  uint64_t Append(ByteSpan bytes);

  // Writes what was gathered. After "Unable to write data: " it is still held for the next try.
  void Flush();

  // Flushes, and closes the file even when that throws. Destruction alone writes nothing.
  void Close();

  // The file itself, flushed, for a reader with a buffer of its own. It may have failed to open.
  File& Unbuffered();

 private:
  bool ReadStored(uint64_t offset, std::span<uint8_t> bytes);
  bool ReadFromDisk(uint64_t offset, std::span<uint8_t> bytes);
  void WriteToDisk(ByteSpan bytes);

  const FileSource& source_;
  const char* name_;
  size_t windowSize_;
  ModelFile* blobs_ = nullptr;

  FileHandle file_;
  uint64_t storedSize_ = 0;
  Bytes pending_;  // follows the stored bytes
  uint64_t windowOffset_ = 0;
  Bytes window_;
};

// Reads one value after another from a ModelFile, as a ByteReader does from memory: counts are
// checked against the bytes left before anything is allocated, and what is not there, or can't be
// read, throws OutOfBytes.
class FileCursor {
 public:
  FileCursor(ModelFile& file, uint64_t offset);

  uint64_t Remaining() const { return end_ - position_; }

  template <Storable T = uint8_t>
  void Require(uint64_t count) const {
    if (count > Remaining() / sizeof(T)) throw OutOfBytes();
  }

  void ReadInto(void* destination, size_t size);
  void Skip(uint64_t size);

  template <Storable T>
  T Read() {
    T value;
    ReadInto(&value, sizeof(T));
    return value;
  }

  template <Storable T>
  T Peek() const {
    return FileCursor(*this).Read<T>();
  }

  // Replaces the contents of `values`, whose memory is reused.
  template <Storable T>
  void ReadArray(uint64_t count, std::vector<T>& values) {
    Require<T>(count);
    values.resize(count);
    ReadInto(values.data(), count * sizeof(T));
  }

 private:
  ModelFile& file_;
  uint64_t end_;
  uint64_t position_;
};

}  // namespace ZR::Store
