#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <type_traits>
#include <vector>

namespace ZR {

static_assert(std::endian::native == std::endian::little,
              "records are stored as laid out in memory");

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// A value whose bytes in memory are its bytes in a file. Views are kept out: storing one would
// store an address.
template <typename T>
concept Storable =
    std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::ranges::view<T>;

template <typename R>
concept StorableRange = std::ranges::contiguous_range<R> && Storable<std::ranges::range_value_t<R>>;

// The bytes of the elements of an array, a span or a text.
template <StorableRange R>
ByteSpan AsBytes(const R& range) {
  return {reinterpret_cast<const uint8_t*>(std::ranges::data(range)),
          std::ranges::size(range) * sizeof(std::ranges::range_value_t<R>)};
}

// The bytes of one value.
template <Storable T>
ByteSpan BytesOf(const T& value) {
  return {reinterpret_cast<const uint8_t*>(&value), sizeof(T)};
}

// Every record's length is a multiple of this.
inline constexpr size_t kRecordAlignment = 4;

constexpr size_t PaddedSize(size_t size) {
  return (size + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

}  // namespace ZR
