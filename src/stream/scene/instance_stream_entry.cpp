/*
 * Turns boxes into the spheres and diagonals that entries are ranked by, and modifier bits into an
 * entry's flags.
 */
#include "stream/scene/instance_stream_entry.h"

#include "zr/store/scene.h"

namespace ZR::Store {
namespace {

constexpr uint32_t kNeverCulledModifiers = 0x10 | 0x10000;
// Any one of these bits is enough to force an entry.
constexpr uint32_t kForcedModifiers = kNeverCulledModifiers | InstanceModifiers::kScreenSpace |
                                      InstanceModifiers::kScreenSpaceAlternate;
constexpr uint32_t kNeverDisplacedModifier = 0x20;
constexpr uint32_t kNeverSelectedModifier = 0x40;
constexpr uint32_t kIgnoresKindSwitchesModifier = 0x1000;
constexpr uint32_t kHiddenModifier = 0x4000;

}  // namespace

// A box from (0, 0, 0) to (2, 4, 4) gives the half extent (1, 2, 2), the same centre, and the
// radius 3.
BoundingSphere BoxToSphere(const Box3f& box) {
  const Vec3f halfExtent = box.Extent() / 2.0f;
  return {.centre = box.min + halfExtent, .halfExtent = halfExtent, .radius = Length(halfExtent)};
}

RankedBounds::RankedBounds(const Box3f& box, float boxWeight)
    : squaredDiagonal(LengthSquared(box.Extent())), weight(boxWeight) {
  sphere.centre = box.Centre();
  sphere.halfExtent = sphere.centre - box.min;
  sphere.radius = Length(sphere.halfExtent);
}

// Bits are only ever added, so an instance's modifiers and its override's can be taken one after
// the other, in either order.
void InstanceStreamEntry::AddModifiers(uint32_t modifiers) {
  if (modifiers & kForcedModifiers) forced = true;
  if (modifiers & kHiddenModifier) hidden = true;
  if (modifiers & kIgnoresKindSwitchesModifier) ignoresKindSwitches = true;
  if (modifiers & kNeverDisplacedModifier) neverDisplaced = true;
  if (modifiers & kNeverSelectedModifier) neverSelected = true;
}

}  // namespace ZR::Store
