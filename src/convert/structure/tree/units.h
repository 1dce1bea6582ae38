#pragma once

#include <cstdint>

namespace ZR {

// What a unit measures, as the viewer numbers it. The kinds from 6 to 27 pass through without a
// conversion, so they need no names here.
enum class UnitKind : uint32_t {
  Unknown = 0,
  Length = 1,       // in metres
  Mass = 2,         // in kilograms
  Time = 3,         // in seconds
  Temperature = 5,  // in kelvin
};

// One factor of a compound unit, as it is stored.
struct UnitFactor {
  UnitKind kind = UnitKind::Unknown;
  int32_t power = 0;
  double factor = 0;  // from the host's unit to the base unit of the kind

  friend bool operator==(const UnitFactor&, const UnitFactor&) = default;
};
static_assert(sizeof(UnitFactor) == 16);

// Translates one of the host's base units. A code that is not known keeps its power and factor.
UnitFactor MapHostUnit(uint32_t hostCode, int32_t power, double factor);

}  // namespace ZR
