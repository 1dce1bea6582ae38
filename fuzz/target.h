// Included by the one source file of each fuzzer, which defines TestOneInput.

#pragma once

#include <cstdio>
#include <cstdlib>

#include "base/bytes.h"

namespace ZR::Fuzz {

// Any exception that leaves it is a finding.
void TestOneInput(ByteSpan input);

// Makes a finding of a broken promise that no sanitizer would notice.
inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

}  // namespace ZR::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZR::Fuzz::TestOneInput({data, size});
  return 0;
}
