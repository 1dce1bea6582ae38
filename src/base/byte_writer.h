#pragma once

#include <cassert>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/bytes.h"

namespace ZR {

// A growing buffer that values are appended to, with no gaps between them.
class ByteWriter {
 public:
  template <Storable T>
  void Append(const T& value) {
    AppendBytes(BytesOf(value));
  }

  // The elements alone, without a count.
  template <StorableRange R>
  void AppendArray(const R& values) {
    AppendBytes(AsBytes(values));
  }

  void AppendBytes(ByteSpan bytes);

  // The text and a zero byte.
  void AppendTerminated(std::string_view text) {
    AppendArray(text);
    Append('\0');
  }

  void AppendFill(size_t count, uint8_t fill = 0) { bytes_.resize(bytes_.size() + count, fill); }

  // Fills up until the bytes from `start` on are a multiple of the record alignment.
  void Pad(size_t start = 0, uint8_t fill = 0) {
    const size_t length = Size() - start;
    AppendFill(PaddedSize(length) - length, fill);
  }

  // Replaces a value that was appended before its contents were known.
  template <Storable T>
  void Overwrite(size_t offset, const T& value) {
    assert(offset + sizeof(T) <= Size());
    std::memcpy(bytes_.data() + offset, &value, sizeof(T));
  }

  size_t Size() const { return bytes_.size(); }
  bool Empty() const { return bytes_.empty(); }
  ByteSpan View() const { return bytes_; }
  std::span<uint8_t> MutableView() { return bytes_; }

  // These keep the memory for the next use.
  void Clear() { bytes_.clear(); }
  void Resize(size_t size) { bytes_.resize(size); }

  void Reserve(size_t size) { bytes_.reserve(size); }
  Bytes Take() { return std::exchange(bytes_, {}); }

 private:
  Bytes bytes_;
};

}  // namespace ZR
