#include "convert/structure/tree/units.h"

#include <array>
#include <optional>

namespace ZR {
namespace {

// Where there is no power or no factor, the host's holds.
struct UnitMapping {
  UnitKind kind;
  std::optional<double> factor{};
  std::optional<int32_t> power{};
};

// By the host's unit code.
constexpr std::array<UnitMapping, 37> kUnitMappings{{
    {UnitKind::Unknown},
    {UnitKind{4}},
    {UnitKind{25}},
    {UnitKind{7}},
    {UnitKind{15}},
    {UnitKind::Temperature, 274.15},      // one degree Celsius
    {UnitKind::Temperature, 255.927778},  // one degree Fahrenheit
    {UnitKind{17}},
    {UnitKind::Length, 0.3048},       // foot
    {UnitKind::Length, 0.003785, 3},  // US gallon
    {UnitKind::Mass, 0.001},          // gram
    {UnitKind{26}},
    {UnitKind{22}},
    {UnitKind{10}},
    {UnitKind::Time, 3600.0},    // hour
    {UnitKind::Length, 0.0254},  // inch
    {UnitKind{13}},
    {UnitKind::Temperature},
    {UnitKind::Length, 0.001, 3},  // litre
    {UnitKind{23}},
    {UnitKind{24}},
    {UnitKind::Length},
    {UnitKind::Time, 60.0},  // minute
    {UnitKind{6}},
    {UnitKind{11}},
    {UnitKind{18}},
    {UnitKind{12}},
    {UnitKind{8}},
    {UnitKind::Temperature, 0.555556},  // one degree Rankine
    {UnitKind::Time},
    {UnitKind{19}},
    {UnitKind{27}},
    {UnitKind{9}},
    {UnitKind{21}},
    {UnitKind{16}},
    {UnitKind{14}},
    {UnitKind{20}},
}};

// Stored files have this unit's power in the place of its factor as well.
constexpr uint32_t kCodeWithPowerAsFactor = 12;

}  // namespace

UnitFactor MapHostUnit(uint32_t hostCode, int32_t power, double factor) {
  if (hostCode >= kUnitMappings.size()) return {UnitKind::Unknown, power, factor};
  if (hostCode == kCodeWithPowerAsFactor) factor = power;
  const UnitMapping& mapping = kUnitMappings[hostCode];
  return {mapping.kind, mapping.power.value_or(power), mapping.factor.value_or(factor)};
}

}  // namespace ZR
