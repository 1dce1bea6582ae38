#pragma once

#include <cstddef>

namespace ZR::Testing {

// While it lives, the nth allocation fails, counted from 1. That covers operator new on every
// thread, and malloc, calloc and realloc on the thread that made it: on others, the sanitizer needs
// them to start the thread. What the stand-in allocates during a call is the host's, and is spared.
// So are lodepng's allocations: it does not survive the loss of some, and the store asks for their
// room beforehand.
class AllocationFault {
 public:
  AllocationFault(size_t nth, bool fromThenOn);
  AllocationFault(const AllocationFault&) = delete;
  AllocationFault& operator=(const AllocationFault&) = delete;
  ~AllocationFault();

  // Of the last fault, also after it is gone.
  static bool Struck();
  static bool StruckAnotherThread();
};

}  // namespace ZR::Testing
