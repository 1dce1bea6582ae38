#pragma once

#include <type_traits>

#include "base/bytes.h"

namespace ZR::Testing {

// Bytes written out by hand: each value as it lies in memory, without gaps. So a plain integer
// takes four bytes, a string literal comes with its zero byte, and Bytes stand for their contents.
template <typename... Values>
Bytes Packed(const Values&... values) {
  Bytes bytes;
  const auto append = [&]<typename T>(const T& value) {
    if constexpr (std::is_same_v<T, Bytes>) {
      for (const uint8_t byte : value) bytes.push_back(byte);
    } else {
      for (const uint8_t byte : BytesOf(value)) bytes.push_back(byte);
    }
  };
  (append(values), ...);
  return bytes;
}

}  // namespace ZR::Testing
