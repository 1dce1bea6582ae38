#include "convert/appearance/line_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "base/report.h"

namespace ZR {
namespace {

// Divisors are sought among lengths rounded to four decimals.
constexpr double kTicksPerLength = 10'000;

// The largest of the greatest common divisors of neighbours. It need not divide every length. It is
// 0 when there is none, or when a length is beyond counting.
double FindUnit(std::span<const double> lengths) {
  constexpr double kTickLimit = 0x1p64;
  uint64_t largest = 0;
  std::optional<uint64_t> previous;
  for (const double length : lengths) {
    const double rounded = std::abs(std::round(kTicksPerLength * length));
    if (!(rounded < kTickLimit)) return 0;
    const auto ticks = static_cast<uint64_t>(rounded);
    if (previous) largest = std::max(largest, std::gcd(*previous, ticks));
    previous = ticks;
  }
  return static_cast<double>(largest) * (1 / kTicksPerLength);
}

std::optional<Store::LinePattern> Divide(std::span<const double> lengths, double unit) {
  Store::LinePattern pattern;
  bool dash = true;
  for (const double length : lengths) {
    const double count = std::abs(std::round(length / unit));
    if (count > static_cast<double>(kMaxLinePatternUnits - pattern.units.size())) {
      return std::nullopt;
    }
    pattern.units.resize(pattern.units.size() + static_cast<size_t>(count), dash ? 1 : 0);
    pattern.length += length;
    dash = !dash;
  }
  return pattern;
}

}  // namespace

std::optional<Store::LinePattern> BuildLinePatternBits(std::span<const double> lengths,
                                                       MessageSink* sink) {
  if (lengths.empty()) return std::nullopt;
  const double unit = FindUnit(lengths);
  std::optional<Store::LinePattern> pattern = unit > 0 ? Divide(lengths, unit) : std::nullopt;
  if (!pattern) Report(sink, "Line pattern ignored, GCD <= 0");
  return pattern;
}

}  // namespace ZR
