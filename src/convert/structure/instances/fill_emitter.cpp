/*
 * Turns solid fills, hatches and pictures into instances in the store and collects them in
 * `instances_`. SetModel comes first, as without a model the emitting methods do nothing. Solid
 * fills are gathered into batches, and each batch becomes one unit square, stretched over the
 * bounding box and clipped to the loops. Hatches and pictures give one instance apiece.
 */
#include "convert/structure/instances/fill_emitter.h"

#include "convert/geometry/hatch_fill.h"
#include "convert/geometry/picture_quad.h"

namespace ZR {
namespace {

using Float3x4 = std::array<float, 12>;

// Set on the instances of solid fills only.
constexpr uint32_t kAreaFillModifiers = 0x400;

// The matrix is stored as three columns followed by the translation, the layout that ScaleAndMove
// builds too.
Vec3f Transform(const Float3x4& matrix, Vec3f point) {
  return LoadVec3(&matrix[0]) * point.x + LoadVec3(&matrix[3]) * point.y +
         LoadVec3(&matrix[6]) * point.z + LoadVec3(&matrix[9]);
}

Float3x4 ScaleAndMove(Vec3f scale, Vec3f origin) {
  return {scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z, origin.x, origin.y, origin.z};
}

// Maps the unit cube onto the box.
Float3x4 StretchOver(const Box3f& box) { return ScaleAndMove(box.Extent(), box.min); }

}  // namespace

struct FillEmitter::FillBatch {
  Store::Rgba colour{};
  bool visible = false;
  std::vector<uint32_t> loopSizes;
  std::vector<Vec3f> points;  // placed

  // These grow over all the batches of an item.
  Box3f localBox;
  // As Restart leaves the boxes alone, a later batch is stretched over the earlier ones as well.
  // Its clip region still confines what is drawn to its own loops.
  Box3f worldBox;

  bool Accepts(const SolidFill& fill) const {
    return fill.colour == colour && IsVisible(fill.shown, fill.removed) == visible;
  }

  void Restart(const SolidFill& first) {
    colour = first.colour;
    visible = IsVisible(first.shown, first.removed);
    loopSizes.clear();
    points.clear();
  }

  // The sizes tell where each loop ends in the flat list of points: a square with a triangular
  // hole gives {4, 3} and seven points. The world box takes the placed points, the local box the
  // original ones raised by the fill's depth.
  void Add(const SolidFill& fill) {
    for (const std::vector<Vec3f>& loop : fill.loops) {
      loopSizes.push_back(static_cast<uint32_t>(loop.size()));
      for (const Vec3f point : loop) {
        worldBox.Merge(points.emplace_back(Transform(fill.matrix, point)));
        localBox.Merge(Vec3f{point.x, point.y, point.z + fill.depth});
      }
    }
  }
};

void FillEmitter::SetModel(Store::Model* model) {
  model_ = model;
  // The key of the square is valid only in the model it was made in.
  unitQuad_.reset();
  instances_.clear();
}

void FillEmitter::EmitSolidFills(std::span<const SolidFill> fills, bool merge, uint32_t layer) {
  if (model_ == nullptr) return;
  FillBatch batch;
  for (const SolidFill& fill : fills) {
    // Only neighbours are merged, which keeps the order of the fills: red, red, blue, red gives
    // three instances. The first fill usually flushes a batch that is still empty, which has no
    // effect.
    if (!merge || !batch.Accepts(fill)) {
      EmitFillBatch(batch, layer);
      batch.Restart(fill);
    }
    batch.Add(fill);
  }
  // The loop emits a batch only when another one starts, so the last is still waiting here.
  EmitFillBatch(batch, layer);
}

void FillEmitter::EmitHatches(std::span<const HatchFill> hatches) {
  if (model_ == nullptr) return;
  for (const HatchFill& hatch : hatches) {
    const bool visible = IsVisible(hatch.shown, hatch.removed);
    instances_.push_back({.key = BuildHatchFill(*model_, hatch, visible), .visible = visible});
  }
}

void FillEmitter::EmitPictures(std::span<const PictureRecord> pictures, const Matrix4& placement) {
  if (model_ == nullptr) return;
  for (const PictureRecord& picture : pictures) {
    PictureRectangle rectangle{static_cast<float>(picture.x), static_cast<float>(picture.y),
                               static_cast<float>(picture.width),
                               static_cast<float>(picture.height)};
    // Turns the rectangle upside down without moving it: y = 10 with a height of 4 becomes y = 14
    // with a height of -4.
    if (picture.rawPixels) {
      rectangle.y += rectangle.height;
      rectangle.height = -rectangle.height;
    }
    const bool visible = IsVisible(picture.shown, picture.removed);
    const Store::InstanceKey key =
        BuildPictureQuad(*model_, picture.image, rectangle, placement.ToFloat3x4(), visible);
    instances_.push_back({.key = key, .visible = visible});
  }
}

void FillEmitter::EmitFillBatch(FillBatch& batch, uint32_t layer) {
  if (batch.points.empty()) return;
  const Store::MeshKey quad = GetUnitQuadMesh();
  const Store::MaterialKey colour = model_->FindOrInsertColourMaterial(batch.colour);

  // Measured from the corner of the box, equal shapes in different places share their loops.
  const Vec3f corner = batch.worldBox.min;
  // With the corner at (5, 7), the point (6, 9) becomes (1, 2). The matrix of the outline below
  // adds the corner again.
  for (Vec3f& point : batch.points) point = {point.x - corner.x, point.y - corner.y, 0};
  const Store::ClipItem outline{
      .polyPolygons = {model_->FindOrInsertPolyPolygon(batch.loopSizes, batch.points)},
      .matrix = model_->InsertMatrixFromFloats(ScaleAndMove({1, 1, 1}, corner))};
  const Store::ClipRegionKey region = model_->InsertClipRegion({&outline, 1});

  const Store::InstanceKey key = model_->InsertInstance(
      {.mesh = quad,
       .matrix = model_->InsertMatrixFromFloats(StretchOver(batch.worldBox)),
       .materials = {colour, Store::kDefaultMaterial, Store::kDefaultMaterial},
       .flags = InstanceFlagsFor(batch.visible),
       .modifiers = kAreaFillModifiers,
       .clipRegion = region});
  // The instance in the store is stretched over the placed box, whereas the matrix recorded here
  // covers the box before placement.
  instances_.push_back({.matrix = Matrix4::FromFloat3x4(StretchOver(batch.localBox)),
                        .key = key,
                        .layer = layer,
                        .visible = batch.visible});
}

// Made on first use and then shared by all solid fills of the model.
Store::MeshKey FillEmitter::GetUnitQuadMesh() {
  static constexpr std::array<Vec3f, 4> kCorners{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  if (!unitQuad_) {
    unitQuad_ = model_->InsertMesh({.points = kCorners,
                                    .faceElements = {{0, 1, 2, 2, 3, 0}},
                                    .flags = Store::MeshFlags::kCounterClockwise});
  }
  return *unitQuad_;
}

}  // namespace ZR
