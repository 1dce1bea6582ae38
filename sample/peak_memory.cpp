#include "sample/peak_memory.h"

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

namespace ZR::Sample {
namespace {

uint64_t StatusKib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stoull(line.substr(field.size()));
  }
  return 0;
}

}  // namespace

PeakMemory::PeakMemory() {
  malloc_trim(0);  // memory that is free but still resident would hide what is used next
  constexpr char kResetPeak = '5';
  std::ofstream("/proc/self/clear_refs") << kResetPeak;
  startKib_ = StatusKib("VmRSS:");
}

uint64_t PeakMemory::MibAboveStart() const {
  return (std::max(StatusKib("VmHWM:"), startKib_) - startKib_ + 512) / 1024;
}

}  // namespace ZR::Sample
