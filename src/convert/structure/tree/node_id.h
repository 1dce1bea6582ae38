#pragma once

#include <cstdint>

namespace ZR {

// Names a node of one ModelTree. Ids count from 0 in the order in which the nodes are made.
using NodeId = uint32_t;

inline constexpr NodeId kNoNode = 0xFFFFFFFF;

}  // namespace ZR
