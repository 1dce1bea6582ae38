#pragma once

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "base/bytes.h"

namespace ZR {

// Thrown by a ByteReader that is asked for more than it has left. The reader of each format
// catches it once and reports it in that format's own way.
class OutOfBytes : public std::runtime_error {
 public:
  OutOfBytes() : std::runtime_error("Unexpected end of data") {}
};

// Reads values from borrowed bytes, at any alignment. Every length is checked against the bytes
// left before anything is allocated or copied; a read that fails takes nothing.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }

  // Whether `count` more values of T are there. No product is formed, so none overflows.
  template <Storable T = uint8_t>
  bool Has(uint64_t count = 1) const {
    return count <= Remaining() / sizeof(T);
  }

  ByteSpan ReadBytes(uint64_t count) {
    if (!Has(count)) throw OutOfBytes();
    position_ += count;
    return bytes_.subspan(position_ - count, count);
  }

  void Skip(uint64_t count) { ReadBytes(count); }

  template <Storable T>
  T Read() {
    T value;
    std::memcpy(static_cast<void*>(&value), ReadBytes(sizeof(T)).data(), sizeof(T));
    return value;
  }

  template <Storable T>
  T Peek() const {
    return ByteReader(*this).Read<T>();
  }

  // Replaces the contents of `values`, whose memory is reused.
  template <Storable T>
  void ReadArray(uint64_t count, std::vector<T>& values) {
    if (!Has<T>(count)) throw OutOfBytes();
    values.resize(count);
    if (count == 0) return;
    const ByteSpan bytes = ReadBytes(count * sizeof(T));
    std::memcpy(static_cast<void*>(values.data()), bytes.data(), bytes.size());
  }

  template <Storable T>
  std::vector<T> ReadArray(uint64_t count) {
    std::vector<T> values;
    ReadArray(count, values);
    return values;
  }

  std::string_view ReadText(uint64_t length) {
    return {reinterpret_cast<const char*>(ReadBytes(length).data()), length};
  }

  // The text up to the next zero byte, which is read too.
  std::string_view ReadTerminated() {
    const size_t length = ByteReader(*this).ReadText(Remaining()).find('\0');
    if (length == std::string_view::npos) throw OutOfBytes();
    return ReadText(length + 1).substr(0, length);
  }

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
};

}  // namespace ZR
