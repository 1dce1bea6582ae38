#pragma once

#include <chrono>
#include <cstdint>

namespace ZR {

// Measures the time since it was made.
class Stopwatch {
 public:
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  uint32_t Milliseconds() const { return static_cast<uint32_t>(Seconds() * 1000); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
};

}  // namespace ZR
