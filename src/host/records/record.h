#pragma once

// What the records in this folder are made of.
//
// A record begins with its own size, which the host checks, and is otherwise zero until the host
// fills it. Flags are bytes, since the host may write any value there. Room that the plug-in never
// reads is called reserved. A record that is fetched and released names its function in kGetter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/api.h"

namespace ZR {

// An array of a record. It is empty when the host gave a count but no elements.
template <typename T>
std::span<const T> HostArray(const T* elements, uint32_t count) {
  return {elements, elements != nullptr ? count : 0};
}

// A text of a record. It is empty when the host gave none.
inline std::string_view HostText(const char* text) { return text != nullptr ? text : ""; }

// A nested record that the plug-in has to size but never reads.
template <uint16_t kSize>
struct alignas(8) UnreadRecord {
  uint16_t recordSize = kSize;
  std::array<uint8_t, kSize - sizeof(uint16_t)> reserved{};
};

}  // namespace ZR
