#pragma once

#include <cstdint>

namespace ZR::Sample {

// Measures how far the process's resident memory has peaked above its level when this was made.
class PeakMemory {
 public:
  PeakMemory();

  uint64_t MibAboveStart() const;

 private:
  uint64_t startKib_ = 0;
};

}  // namespace ZR::Sample
