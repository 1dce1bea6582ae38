#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "convert/geometry/built_item.h"
#include "convert/structure/instances/part_record.h"
#include "zr/store/model.h"

namespace ZR {

constexpr bool IsVisible(bool shown, bool removed) { return shown && !removed; }

constexpr uint32_t InstanceFlagsFor(bool visible) {
  return visible ? Store::InstanceFlags::kAllShown : 0;
}

// Places the area fills, hatches and pictures of markups and drawings, each as an instance of its
// own, and lists those instances until they are taken.
class FillEmitter {
 public:
  // The model is borrowed. Without one nothing is emitted.
  void SetModel(Store::Model* model);

  // With `merge`, consecutive fills of one colour and visibility become one instance.
  void EmitSolidFills(std::span<const SolidFill> fills, bool merge, uint32_t layer);
  void EmitHatches(std::span<const HatchFill> hatches);
  void EmitPictures(std::span<const PictureRecord> pictures, const Matrix4& placement);

  std::vector<BatchInstance> TakeInstances() { return std::exchange(instances_, {}); }

 private:
  struct FillBatch;

  // A batch is drawn as a square stretched over its box and clipped by its loops.
  void EmitFillBatch(FillBatch& batch, uint32_t layer);
  Store::MeshKey GetUnitQuadMesh();

  Store::Model* model_ = nullptr;
  std::optional<Store::MeshKey> unitQuad_;
  std::vector<BatchInstance> instances_;
};

}  // namespace ZR
