#pragma once

#define XXH_STATIC_LINKING_ONLY  // for states that live on the stack
#include <xxhash.h>

#include <cstdint>

#include "base/bytes.h"

namespace ZR::Store {

inline constexpr uint32_t kContentHashSeed = 0x8D06F00D;

// The digests by which inserts look for an equal entity. Each is fed piece by piece.
class ContentHash32 {
 public:
  ContentHash32() { XXH32_reset(&state_, kContentHashSeed); }

  void Feed(ByteSpan bytes) { XXH32_update(&state_, bytes.data(), bytes.size()); }
  uint32_t Digest() const { return XXH32_digest(&state_); }

 private:
  XXH32_state_t state_;
};

class ContentHash64 {
 public:
  ContentHash64() { XXH64_reset(&state_, kContentHashSeed); }

  void Feed(ByteSpan bytes) { XXH64_update(&state_, bytes.data(), bytes.size()); }
  uint64_t Digest() const { return XXH64_digest(&state_); }

 private:
  XXH64_state_t state_;
};

// The low 32 bits of `value` cut towards zero, or 0 when that does not fit in 64 bits.
inline uint32_t TruncatedLowBits(float value) {
  constexpr float kLimit = 0x1p63f;
  const bool fits = value > -kLimit && value < kLimit;
  return fits ? static_cast<uint32_t>(static_cast<int64_t>(value)) : 0;
}

// How floats are compared once the digests agree: a NaN is the same as anything.
inline bool NeitherLessNorGreater(float a, float b) { return !(a < b) && !(a > b); }

}  // namespace ZR::Store
