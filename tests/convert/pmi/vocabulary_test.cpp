/*
 * Checks the lookups that turn numeric codes into words, and a length in millimetres into a unit.
 * Codes are tried at both ends of each table and just beyond, because an off-by-one in a bound
 * shows up there. ExpectWords runs the lookups that append to a PmiTextList, while symbol names
 * and units are compared directly.
 */
#include "convert/pmi/vocabulary.h"

#include <gtest/gtest.h>

#include <limits>

#include "print_pmi_text.h"

namespace ZR {
namespace {

// Code is deduced from the function passed as add, so signed and unsigned lookups share this
// helper. Each case starts with an empty list, so an extra entry fails the comparison too.
template <typename Code>
void ExpectWords(void (*add)(PmiTextList&, std::string_view, Code),
                 std::initializer_list<std::pair<Code, const char*>> cases) {
  for (const auto& [code, word] : cases) {
    PmiTextList list;
    add(list, "Title", code);
    EXPECT_EQ(list, (PmiTextList{{"Title", word}})) << "code " << code;
  }
}

TEST(PmiVocabulary, KnowsTheEndsOfEachTableAndNothingBeyond) {
  const char* const none = "Unexpected";
  ExpectWords(DimensionSymbolText,
              {{-2, none}, {-1, "Unknown"}, {0, "None"}, {44, "Unequally"}, {45, none}});
  ExpectWords(DimensionTypeText, {{0, "Distance"}, {15, "Slope"}, {16, none}, {~0u, none}});
  ExpectWords(TextAlignmentText, {{0, "Simple"}, {5, "Simple on box point"}, {6, none}});
  // The frame codes have gaps: 12 to 50 and 62 to 254 lie between valid runs, so one upper bound
  // would not do.
  ExpectWords(FrameTypeText, {{-1, none}, {0, "None"}, {11, "Ellipse"}, {12, none}, {50, none}});
  ExpectWords(FrameTypeText, {{51, "Fixed Rectangle"}, {61, "Fixed Ellipse"}, {62, none}});
  ExpectWords(FrameTypeText, {{255, "Custom"}, {256, none}});

  EXPECT_EQ(GdtSymbolName(0), L"");
  EXPECT_EQ(GdtSymbolName(1), L"Angularity");
  EXPECT_EQ(GdtSymbolName(53), L"Stretch");
  EXPECT_EQ(GdtSymbolName(54), L"");
}

TEST(PmiVocabulary, FindsAUnitWithinAHundredthOfAMillimetre) {
  const struct {
    double millimetres;
    std::string_view text;
    uint32_t code;
  } cases[] = {
      {25.4 / 72, "points", 0},
      {25.405, "inch", 1},
      {25.42, "", 26},
      {0.995, "mm", 2},
      {2, "", 26},
      {304.8, "ft", 5},
      {1609344, "mi", 9},
      {std::numeric_limits<double>::quiet_NaN(), "", 26},
  };
  // 25.405 is 0.005 from an inch and matches, whereas 25.42 is 0.02 away and gets the empty text
  // with code 26. NaN ends there as well, since comparisons with it are false.
  for (const auto& [millimetres, text, code] : cases) {
    const ToleranceUnit unit = ToleranceUnitText(millimetres);
    EXPECT_EQ(unit.text, text) << millimetres;
    EXPECT_EQ(unit.code, code) << millimetres;
  }
}

}  // namespace
}  // namespace ZR
