#pragma once

#include "host/records/geometry.h"

namespace ZR {

struct LinePatternData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphLinePatternData;

  uint16_t recordSize = sizeof(LinePatternData);
  uint32_t lengthCount = 0;
  const double* lengths = nullptr;  // A dash, a gap, a dash and so on.
  std::array<uint8_t, 16> reserved{};

  std::span<const double> Lengths() const { return HostArray(lengths, lengthCount); }
};
static_assert(sizeof(LinePatternData) == 32);

// One family of parallel lines.
struct HatchingLineData {
  uint16_t recordSize = sizeof(HatchingLineData);
  Vector2dData origin{};
  Vector2dData offset{};  // From one line to the next.
  double angle = 0;
  std::array<uint8_t, 8> reserved{};
};
static_assert(sizeof(HatchingLineData) == 72);
static_assert(offsetof(HatchingLineData, origin) == 8);
static_assert(offsetof(HatchingLineData, offset) == 32);
static_assert(offsetof(HatchingLineData, angle) == 56);

// Fill patterns share one index space; KVXGlobalGetFillPatternType tells them apart.
struct HatchingPatternData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphHatchingPatternData;

  uint16_t recordSize = sizeof(HatchingPatternData);
  uint32_t lineCount = 0;
  const HatchingLineData* lines = nullptr;
  std::array<uint8_t, 8> reserved{};

  std::span<const HatchingLineData> Lines() const { return HostArray(lines, lineCount); }
};
static_assert(sizeof(HatchingPatternData) == 24);
static_assert(offsetof(HatchingPatternData, lineCount) == 4);
static_assert(offsetof(HatchingPatternData, lines) == 8);

struct SolidPatternData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetGraphSolidPatternData;

  uint16_t recordSize = sizeof(SolidPatternData);
  uint8_t isMaterial = 0;
  uint32_t colourOrMaterialIndex = 0;
  std::array<uint8_t, 4> reserved{};
};
static_assert(sizeof(SolidPatternData) == 12);
static_assert(offsetof(SolidPatternData, isMaterial) == 2);
static_assert(offsetof(SolidPatternData, colourOrMaterialIndex) == 4);

}  // namespace ZR
