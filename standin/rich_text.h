#pragma once

// The stand-in's rich text is plain text in which a code in braces stands for a symbol. A text with
// a brace that opens no such code is refused.

#include <cstdint>
#include <string>

namespace ZR::StandIn {

inline constexpr int32_t kDiameterSymbol = 26;
inline constexpr int32_t kMaximumMaterialSymbol = 29;

// A symbol as a piece of rich text: "2X" + Symbol(kDiameterSymbol).
std::string Symbol(int32_t code);

}  // namespace ZR::StandIn
