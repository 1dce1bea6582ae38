#pragma once

#include <string>

#include "base/bytes.h"

// The records of a bundle, spelled out by hand as texts that can be added together.

namespace ZR::Testing::BundleBytes {

inline std::string Word(uint64_t value) {
  const ByteSpan bytes = BytesOf(value).first(4);
  return {bytes.begin(), bytes.end()};
}

inline std::string Record(char code, const std::string& body) {
  return Word(static_cast<uint8_t>(code)) + Word(body.size()) + body;
}

inline std::string IndexEntry(const std::string& name, uint64_t size) {
  return Word('t') + Word(name.size()) + Word(size) + Word(size >> 32) + name;
}

inline std::string StreamStart() { return Word('V') + Word(2) + Record('D', "."); }
inline std::string IndexedStart() { return Word('V') + Word(3) + Record('D', "."); }
inline std::string End() { return Word('T'); }

}  // namespace ZR::Testing::BundleBytes
