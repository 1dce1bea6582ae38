#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "zr/base/message_sink.h"
#include "zr/store/material.h"

namespace ZR {

inline constexpr size_t kMaxLinePatternUnits = 65'536;

// Turns lengths (a dash, a gap, a dash and so on) into a row of equally long units. Lengths that
// have no usable unit give no pattern, and a message to `sink`, which may be null.
std::optional<Store::LinePattern> BuildLinePatternBits(std::span<const double> lengths,
                                                       MessageSink* sink);

}  // namespace ZR
