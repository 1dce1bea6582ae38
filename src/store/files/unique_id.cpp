#include "store/files/unique_id.h"

#include <fmt/core.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "store/files/uninterrupted.h"
#include "store/sharing/content_hash.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// The next word of a 128-bit xorshift sequence, which tells apart the calls of one second.
uint32_t NextRandomWord() {
  static std::mutex mutex;
  static std::array<uint32_t, 4> state = {19 | ProcessId(), 23, 791, 15};

  const std::lock_guard lock(mutex);
  const auto [x, y, z, w] = state;
  const uint32_t t = x ^ (x << 11);
  state = {y, z, w, w ^ (w >> 19) ^ t ^ (t >> 8)};
  return state.back();
}

// Four groups of four hexadecimal digits, the least significant first.
std::string IdText(uint64_t value) {
  std::string digits = fmt::format("{:016X}", value);
  std::ranges::reverse(digits);
  return fmt::format("{}-{}-{}-{}", digits.substr(0, 4), digits.substr(4, 4), digits.substr(8, 4),
                     digits.substr(12));
}

}  // namespace

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 64> text{};
  return {text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S ", &local)};
}

std::string UniqueIdText() {
  ContentHash64 hash;
  hash.Feed(BytesOf(uint64_t{ProcessId()}));
  hash.Feed(BytesOf(NextRandomWord()));
  hash.Feed(AsBytes(LocalTimeStamp()));
  return IdText(hash.Digest());
}

std::string RandomIdText() {
  uint64_t value = 0;
  // So few bytes come whole from one call, once the source is ready.
  if (Uninterrupted([&] { return getrandom(&value, sizeof value, 0); }) != sizeof value) {
    throw Exception("The system's random source failed");
  }
  return IdText(value);
}

}  // namespace ZR::Store
