#include "stream/priority/size_class_table.h"

#include <cmath>

namespace ZR::Store {

void SizeClasses::SetRange(float max, float min) {
  if (min == 0) {
    min = std::numeric_limits<float>::min();
    max = std::max(max, min);
  }
  // The range is 31 steps wide. Class 1 spans the first three of them, the classes after it one.
  constexpr float kOneStep = 0.032258064f;
  const float factor = std::exp(std::log(max / min) * kOneStep);
  thresholds_.front() = min;
  float threshold = min * factor * factor;
  for (size_t i = 1; i + 1 < kCount; ++i) {
    threshold *= factor;
    thresholds_[i] = threshold;
  }
  thresholds_.back() = max;
}

size_t SizeClasses::ClassOf(float size) const {
  size_t sizeClass = 0;
  while (sizeClass + 1 < kCount && thresholds_[sizeClass] <= size) ++sizeClass;
  return sizeClass;
}

}  // namespace ZR::Store
