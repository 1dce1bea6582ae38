/*
 * Turns numeric codes into words by searching constant tables, one table for each kind of code.
 * The narrow tables share one path: a public function picks its table, AddWord finds the word and
 * adds it to the list under the caller's title. Symbols in rich text are looked up in a wide table
 * and returned directly. Units work the other way round, from a measured length to a name and a
 * code. Nothing here keeps state, so the functions can be called in any order.
 */
#include "convert/pmi/vocabulary.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace ZR {
namespace {

// One row of a table. The text is a view of a string literal, so a word that has been looked up
// stays valid for the whole run.
template <typename Char>
struct Word {
  int64_t code;  // Wide enough for signed and unsigned codes alike.
  std::basic_string_view<Char> text;
};

// These codes are a numbering of their own: 7 is "Parallel" here but "Depth" among the dimension
// symbols. Spellings differ as well, such as "Counter Sink" and "Countersink", so the two tables
// can't be merged.
constexpr Word<wchar_t> kGdtSymbols[] = {
    {1, L"Angularity"},
    {2, L"More or Less"},
    {3, L"Micros"},
    {4, L"Circularity"},
    {5, L"Concentricity"},
    {6, L"Cylindricity"},
    {7, L"Parallel"},
    {8, L"Perpendicular"},
    {9, L"Symmetry"},
    {10, L"Total Run Out"},
    {11, L"Straight"},
    {12, L"Flat"},
    {13, L"Profile of a Line"},
    {14, L"Profile of a Surface"},
    {15, L"Run Out"},
    {16, L"Counter Sink"},
    {17, L"Counter Bore"},
    {18, L"Depth"},
    {19, L"Center Line"},
    {20, L"Ohm"},
    {21, L"Omega"},
    {22, L"Smaller or Equal"},
    {23, L"Greater or Equal"},
    {24, L"Slope"},
    {25, L"Conical Taper"},
    {26, L"Diameter"},
    {27, L"Free State"},
    {28, L"Least Material"},
    {29, L"Maximum Material"},
    {30, L"Projected Tolerance"},
    {31, L"Tangent Plane"},
    {32, L"Statistical"},
    {33, L"Position"},
    {34, L"Square"},
    {35, L"Triangle"},
    {36, L"Between"},
    {37, L"Regardless of Feature Size"},
    {38, L"Degree"},
    {39, L"Encompassing"},
    {40, L"Circled U"},
    {41, L"Circled R"},
    {42, L"Right Arrow"},
    {43, L"Subset Of"},
    {44, L"First Angle"},
    {45, L"Third Angle"},
    {46, L"Break-15"},
    {47, L"Break-30"},
    {48, L"Datum One"},
    {49, L"Datum Two"},
    {50, L"Minus"},
    {51, L"PLine"},
    {52, L"Plus"},
    {53, L"Stretch"},
};

// Here -1 and 0 are codes with words of their own, "Unknown" and "None". They are distinct from
// "Unexpected", which stands for a code that is not in the table.
constexpr Word<char> kDimensionSymbols[] = {
    {-1, "Unknown"},
    {0, "None"},
    {1, "Projected Tolerance Zone"},
    {2, "Max Material"},
    {3, "Least Material"},
    {4, "Free State"},
    {5, "OHM"},
    {6, "Center Line"},
    {7, "Depth"},
    {8, "Counterbore"},
    {9, "Countersink"},
    {10, "Circular Runout"},
    {11, "Surface Profile"},
    {12, "Line Profile"},
    {13, "Flatness"},
    {14, "Straight"},
    {15, "Total Runout"},
    {16, "Symmetry"},
    {17, "Perpendicular"},
    {18, "Parallel"},
    {19, "Cylindric"},
    {20, "Concentric"},
    {21, "Circular"},
    {22, "Angular"},
    {23, "Micro"},
    {24, "Degree"},
    {25, "PlusMinus"},
    {26, "Position"},
    {27, "Diameter"},
    {28, "Envelope"},
    {29, "Arrow"},
    {30, "NoActualSize"},
    {31, "Tangent Plane"},
    {32, "LowerOrEqual"},
    {33, "GreaterOrEqual"},
    {34, "Thread Prefix"},
    {35, "Slope"},
    {36, "Conical Taper"},
    {37, "Up Triangle"},
    {38, "Square"},
    {39, "Statistical Tolerance"},
    {40, "Spherical Diameter"},
    {41, "Radius"},
    {42, "Spherical Radius"},
    {43, "Controlled Radius"},
    {44, "Unequally"},
};

constexpr Word<char> kDimensionTypes[] = {
    {0, "Distance"},
    {1, "Distance Offset"},
    {2, "Length"},
    {3, "Length Curvilinear"},
    {4, "Angle"},
    {5, "Radius"},
    {6, "Radius Tangent"},
    {7, "Radius Cylinder"},
    {8, "Radius Edge"},
    {9, "Diameter"},
    {10, "Diameter Tangent"},
    {11, "Diameter Cylinder"},
    {12, "Diameter Edge"},
    {13, "Diameter Cone"},
    {14, "Chamfer"},
    {15, "Slope"},
};

constexpr Word<char> kTextAlignments[] = {
    {0, "Simple"},       {1, "Below"},
    {2, "Underline"},    {3, "Extend to line maximum"},
    {4, "On box point"}, {5, "Simple on box point"},
};

// The codes have gaps, so a row can't be found by using its code as an index. Each fixed frame has
// the code of its plain shape plus 50: "Circle" is 3 and "Fixed Circle" is 53.
constexpr Word<char> kFrameTypes[] = {
    {0, "None"},
    {1, "Rectangle"},
    {2, "Square"},
    {3, "Circle"},
    {4, "Scored Circle"},
    {5, "Diamond"},
    {6, "Triangle"},
    {7, "Right Flag"},
    {8, "Left Flag"},
    {9, "Both Flag"},
    {10, "Oblong"},
    {11, "Ellipse"},
    {51, "Fixed Rectangle"},
    {52, "Fixed Square"},
    {53, "Fixed Circle"},
    {54, "Fixed Scored Circle"},
    {55, "Fixed Diamond"},
    {56, "Fixed Triangle"},
    {57, "Fixed Right Flag"},
    {58, "Fixed Left Flag"},
    {59, "Fixed Both Flag"},
    {60, "Fixed Oblong"},
    {61, "Fixed Ellipse"},
    {255, "Custom"},
};

struct UnitLength {
  double millimetres;
  ToleranceUnit unit;
};

// The lengths are in millimetres, and the second number of each unit is the code that is handed
// out with its name.
constexpr UnitLength kUnitLengths[] = {
    {0.35277777777777775, {"points", 0}},
    {25.4, {"inch", 1}},
    {1.0, {"mm", 2}},
    {10.0, {"cm", 3}},
    {4.233333333333333, {"picas", 4}},
    {304.79999999999995, {"ft", 5}},
    {914.4, {"yd", 6}},
    {1000.0, {"m", 7}},
    {1000000.0, {"km", 8}},
    {1609344.0, {"mi", 9}},
};

// An absolute slack in millimetres, the same for long and short units. The two closest lengths in
// the table, points and mm, lie about 0.65 apart, so no length can match two units.
constexpr double kUnitLengthSlack = 0.01;

// A linear search that doesn't rely on the order of the rows. With a duplicate code the first row
// would win.
template <typename Char>
std::basic_string_view<Char> WordFor(std::span<const Word<Char>> words, int64_t code,
                                     std::basic_string_view<Char> otherwise) {
  const auto word = std::ranges::find(words, code, &Word<Char>::code);
  return word != words.end() ? word->text : otherwise;
}

void AddWord(PmiTextList& list, std::string_view title, std::span<const Word<char>> words,
             int64_t code) {
  AddPair(list, title, WordFor<char>(words, code, "Unexpected"));
}

}  // namespace

// The character type is spelled out because it can't be deduced from an array that has yet to
// become a span.
std::wstring_view GdtSymbolName(int32_t code) { return WordFor<wchar_t>(kGdtSymbols, code, L""); }

void DimensionSymbolText(PmiTextList& list, std::string_view title, int32_t symbol) {
  AddWord(list, title, kDimensionSymbols, symbol);
}

// The unsigned code is widened without a change of value, so 0xFFFFFFFF is looked up as 4294967295
// and not as -1.
void DimensionTypeText(PmiTextList& list, std::string_view title, uint32_t type) {
  AddWord(list, title, kDimensionTypes, type);
}

void TextAlignmentText(PmiTextList& list, std::string_view title, uint32_t alignment) {
  AddWord(list, title, kTextAlignments, alignment);
}

void FrameTypeText(PmiTextList& list, std::string_view title, int32_t frameType) {
  AddWord(list, title, kFrameTypes, frameType);
}

ToleranceUnit ToleranceUnitText(double millimetres) {
  for (const UnitLength& length : kUnitLengths) {
    // For example, 25.405 is 0.005 away from 25.4 and counts as an inch, while 25.42 is 0.02 away
    // and matches nothing. A NaN fails every comparison and so has no unit either.
    if (std::abs(length.millimetres - millimetres) < kUnitLengthSlack) return length.unit;
  }
  // The default has an empty text and kUnknownCode, so a caller can tell it from "points", whose
  // code is 0.
  return {};
}

}  // namespace ZR
