#pragma once

#include <cstdint>

#include "zr/store/stream_state.h"

namespace ZR::Store {

// What the caller has set. A reset leaves it as it is.
struct StreamSettings {
  bool HasAny(uint32_t flags) const { return (controlFlags & flags) != 0; }
  bool IsSynchronous() const { return HasAny(StreamControlFlags::kSynchronous); }

  uint32_t controlFlags = 0;
  uint32_t meshLevel = 0;
  float cutoffScale = 1;
  uint32_t kindSwitches = InstanceFlags::kAllShown;
};

}  // namespace ZR::Store
