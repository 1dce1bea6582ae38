// The inputs are mostly words and floats at fixed places, and the faults lie at their extremes.
// libFuzzer's own mutations seldom hit those, so every other one here puts such a value in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Random = std::minstd_rand;

template <typename T>
T Extreme(Random& random) {
  using Limits = std::numeric_limits<T>;
  if constexpr (Limits::is_integer) {
    const std::array<T, 4> edges = {0, 4, Limits::max() / 2, Limits::max()};
    return edges[random() % edges.size()] + static_cast<T>(random() % 7) - 3;
  } else {
    const std::array<T, 8> values = {0,
                                     1,
                                     Limits::denorm_min(),
                                     Limits::epsilon(),
                                     T{1e19f},
                                     Limits::max(),
                                     Limits::infinity(),
                                     Limits::quiet_NaN()};
    return values[random() % values.size()] * (random() % 2 == 0 ? 1 : -1);
  }
}

template <typename T>
void PutExtreme(uint8_t* data, size_t size, Random& random) {
  if (size < sizeof(T)) return;
  size_t position = random() % (size - sizeof(T) + 1);
  if (random() % 4 != 0) position -= position % sizeof(uint32_t);  // Most records are aligned.
  const T value = Extreme<T>(random);
  std::memcpy(data + position, &value, sizeof(T));
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  Random random(seed);
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  constexpr std::array kMutations = {PutExtreme<uint32_t>, PutExtreme<uint32_t>,
                                     PutExtreme<uint64_t>, PutExtreme<float>, PutExtreme<double>};
  kMutations[random() % kMutations.size()](data, size, random);
  return size;
}
