// An input that stands for several files or arrays has a marker between each two of them. With
// lengths in their place, the fuzzer could not grow or shrink one without spoiling all that follow.

#pragma once

#include <vector>

#include "base/byte_reader.h"

namespace ZR::Fuzz {

Bytes JoinSections(const std::vector<ByteSpan>& sections);

// Takes an input apart. Any bytes will do: sections that are missing are empty.
class Sections {
 public:
  explicit Sections(ByteSpan input) : rest_(input) {}

  ByteSpan Next();

  // The whole values of the next section, in memory that ends where they do.
  template <Storable T>
  std::vector<T> NextArray() {
    const ByteSpan bytes = Next();
    return ByteReader(bytes).ReadArray<T>(bytes.size() / sizeof(T));
  }

  // The next section as one value, which any bytes must be valid for. A short one is zero-filled.
  template <Storable T>
  T NextValue() {
    Bytes bytes = NextArray<uint8_t>();
    bytes.resize(sizeof(T));
    return ByteReader(bytes).Read<T>();
  }

 private:
  ByteSpan rest_;
};

}  // namespace ZR::Fuzz
