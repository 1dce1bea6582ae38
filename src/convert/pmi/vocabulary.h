#pragma once

// The words for the host's codes. Viewers show and match them, so their spelling is fixed.

#include <cstdint>
#include <string_view>

#include "convert/pmi/pmi_text_list.h"

namespace ZR {

// The name of a symbol in rich text. Empty for a code that is none.
std::wstring_view GdtSymbolName(int32_t code);

// Each adds one pair. Its value is "Unexpected" for a code that has no word.
void DimensionSymbolText(PmiTextList& list, std::string_view title, int32_t symbol);
void DimensionTypeText(PmiTextList& list, std::string_view title, uint32_t type);
void TextAlignmentText(PmiTextList& list, std::string_view title, uint32_t alignment);
void FrameTypeText(PmiTextList& list, std::string_view title, int32_t frameType);

struct ToleranceUnit {
  static constexpr uint32_t kUnknownCode = 26;

  std::string_view text;
  uint32_t code = kUnknownCode;
};

// The unit that is `millimetres` long, give or take a hundredth of a millimetre. Its text is empty
// when there is none.
ToleranceUnit ToleranceUnitText(double millimetres);

}  // namespace ZR
