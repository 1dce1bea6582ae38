#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zr/base/box.h"
#include "zr/store/model.h"

namespace ZR {

// Parallel lines: line k passes through origin + k * offset, at `angle` radians from the x axis.
struct HatchFamily {
  double originX = 0;
  double originY = 0;
  double offsetX = 0;
  double offsetY = 0;
  double angle = 0;
};

// A hatched area of a markup or a drawing.
struct HatchFill {
  std::vector<std::vector<Vec3f>> loops;  // in the coordinates of their block
  std::array<float, 12> matrix{};         // places the loops, in the 3x4 form
  std::vector<HatchFamily> families;
  Store::MaterialKey lineMaterial = Store::kNoMaterial;
  bool shown = true;
  bool removed = false;
};

// Inserts lines over the whole box of the placed loops, and an instance of them that the loops
// clip.
Store::InstanceKey BuildHatchFill(Store::Model& model, const HatchFill& fill, bool visible);

// The lines from `first` up to but not including `last`.
struct HatchRange {
  int64_t first = 0;
  int64_t last = 0;
};

inline constexpr int64_t kMaxHatchLines = 1'000'000;

// The lines of a family that can cross the box. There is no range for a family with more than
// kMaxHatchLines of them, or with a number that is not finite.
std::optional<HatchRange> HatchLineRange(const HatchFamily& family, const Box3d& box);

// Appends the two ends of each line in the family's range. A segment spans the box along the axis
// that it follows more closely, and lies at z = 0.
void AddHatchFamilySegments(const HatchFamily& family, const Box3d& box, std::vector<Vec3f>& ends);

}  // namespace ZR
