#pragma once

#include "host/api.h"

namespace ZR {

// What a host hands over before its first conversion.
struct HostServices {
  void* module = nullptr;
  HostAllocate allocate = nullptr;
  HostFree free = nullptr;
  HostAllocate allocateOutput = nullptr;  // null for malloc
};

}  // namespace ZR
