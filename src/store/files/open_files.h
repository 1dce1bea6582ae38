#pragma once

#include <cstdint>

namespace ZR::Store {

// How many files the store has open in this process. Any thread may ask.
int64_t OpenFileCount();

// How many files the process may have open. The first call raises a lower limit to 2048, as far as
// the system allows.
uint32_t GetOpenFileLimit();

// Counts as one in OpenFileCount() for as long as it lives.
class CountedOpenFile {
 public:
  CountedOpenFile() noexcept;
  CountedOpenFile(const CountedOpenFile&) = delete;
  CountedOpenFile& operator=(const CountedOpenFile&) = delete;
  ~CountedOpenFile();
};

}  // namespace ZR::Store
