/*
 * Narrows four corners to float, stores them as a mesh of one line and inserts an instance that
 * draws it.
 */
#include "convert/structure/views/outline_instance.h"

#include <algorithm>

namespace ZR {
namespace {

// The viewer gives them their meaning.
constexpr uint32_t kOutlineModifiers = 0x61;

}  // namespace

Store::InstanceKey InsertOutline(Store::Model& model, const std::array<Vec3d, 4>& corners,
                                 Store::MaterialKey material, bool visible) {
  std::array<Vec3f, 4> points;
  std::ranges::transform(corners, points.begin(), &Vec3d::As<float>);
  // The line runs through points 0, 1, 2, 3 and back to 0, so the corners must come in order round
  // the frame, or its sides cross.
  return model.InsertInstance({
      .mesh = model.InsertMesh({.points = points,
                                .lineElements = {{0, 1, 2, 3, 0}},
                                .flags = Store::MeshFlags::kCounterClockwise}),
      .materials = {Store::kNoMaterial, material, Store::kNoMaterial},
      .flags = visible ? Store::InstanceFlags::kAllShown : 0,
      .modifiers = kOutlineModifiers,
  });
}

}  // namespace ZR
