/*
 * Collects the filled areas and pictures of markups as records of their own. CollectFills asks the
 * host for the kind of each pattern and builds a hatched or a solid fill from it; CollectPictures
 * follows each picture entity to its image. Both copy the matrix or visibility that the writer and
 * resolver hold at that moment, so these must already stand at the entity in question.
 */
#include "convert/geometry/mesh/markup_areas.h"

#include "convert/appearance/material_resolver.h"
#include "convert/matrix_writer.h"
#include "host/host_record.h"
#include "host/records/drawings.h"
#include "host/records/graphics.h"
#include "host/records/patterns.h"

namespace ZR {
namespace {

// What is drawn for a hatching that the host can't give.
constexpr HatchFamily kFallbackFamily = {.offsetY = 0.1};

// The place of the translation's z in the 3x4 form.
constexpr size_t kTranslationZ = 11;

enum class Repeats { Keep, Drop };

std::vector<std::vector<Vec3f>> NarrowLoops(const MarkupFill& fill, Repeats repeats) {
  std::vector<std::vector<Vec3f>> loops;
  for (const std::vector<Vec3d>& source : fill.loops) {
    std::vector<Vec3f>& loop = loops.emplace_back();
    for (size_t i = 0; i < source.size(); ++i) {
      // Only direct neighbours are compared, and in double precision: A, A, B, A becomes A, B, A,
      // so a closing point equal to the first one stays. Points that become equal only by
      // narrowing are both kept.
      const bool dropped = repeats == Repeats::Drop && i > 0 && source[i] == source[i - 1];
      if (!dropped) loop.push_back(source[i].As<float>());
    }
  }
  return loops;
}

std::vector<HatchFamily> ReadFamilies(uint32_t patternIndex) {
  const HostRecord<HatchingPatternData> pattern(patternIndex);
  // The fallback is for a pattern that can't be read. One that is read but has no lines gives an
  // empty list.
  if (!pattern) return {kFallbackFamily};

  std::vector<HatchFamily> families;
  for (const HatchingLineData& line : pattern->Lines()) {
    families.push_back({line.origin.x, line.origin.y, line.offset.x, line.offset.y, line.angle});
  }
  return families;
}

Store::Rgba ReadSolidColour(uint32_t patternIndex) {
  const HostRecord<SolidPatternData> pattern(patternIndex);
  // The index in the pattern means a colour only while isMaterial is 0, so a material pattern gets
  // the default Rgba instead of a wrong lookup.
  if (!pattern || pattern->isMaterial != 0) return {};

  const HostRecord<RgbColourData> colour(pattern->colourOrMaterialIndex);
  return MakeRgba({colour->red, colour->green, colour->blue});
}

HatchFill MakeHatchFill(const MarkupFill& fill, const MarkupContext& context) {
  return {.loops = NarrowLoops(fill, Repeats::Keep),
          .matrix = context.matrices.GetMatrixInUse().ToFloat3x4(),
          .families = ReadFamilies(fill.PatternIndex()),
          .lineMaterial = context.materials.GetLineMaterial(),
          .shown = context.materials.IsShown(),
          .removed = context.materials.IsRemoved()};
}

SolidFill MakeSolidFill(const MarkupFill& fill, const MarkupContext& context) {
  std::array<float, 12> matrix = context.matrices.GetMatrixInUse().ToFloat3x4();
  // Added to the finished translation, the offset acts along z of the target space, however the
  // fill itself is turned.
  matrix[kTranslationZ] += context.depthOffset;
  const double scale = Matrix4::FromFloat3x4(matrix).GetAxisScales().x;
  return {.loops = NarrowLoops(fill, Repeats::Drop),
          .matrix = matrix,
          .depth = scale > 0 ? static_cast<float>(context.depthOffset / scale) : 0,
          .colour = ReadSolidColour(fill.PatternIndex()),
          .shown = context.materials.IsShown(),
          .removed = context.materials.IsRemoved()};
}

}  // namespace

void CollectFills(std::span<const MarkupTessBlock> blocks, const MarkupContext& context,
                  BuiltItem& item) {
  for (const MarkupTessBlock& block : blocks) {
    for (const MarkupFill& fill : block.fills) {
      EntityType type = EntityType::Unknown;
      // A pattern of unreadable type costs only its own area; the loop goes on with the next fill.
      if (Failed(Host().KVXGlobalGetFillPatternType(fill.PatternIndex(), &type))) continue;

      if (type == EntityType::HatchingPattern) {
        item.hatchFills.push_back(MakeHatchFill(fill, context));
      } else if (type == EntityType::SolidPattern) {
        item.solidFills.push_back(MakeSolidFill(fill, context));
      }
    }
  }
}

Status CollectPictures(std::span<const Entity> entities, MaterialResolver& materials,
                       std::vector<PictureRecord>& pictures) {
  Status result = Status::Ok;
  for (const Entity entity : entities) {
    if (TypeOf(entity) != EntityType::DrawingPicture) continue;

    const HostRecord<DrawingPictureData> placed(entity);
    if (!placed) {
      // A later success doesn't reset the result, so after several failures the caller gets the
      // status of the last one.
      result = placed.Status();
      continue;
    }
    const HostRecord<PictureData> picture(placed->pictureIndex);
    if (!picture) {
      result = picture.Status();
      continue;
    }
    pictures.push_back({.image = materials.GetImageKey(*picture),
                        .x = placed->position.x,
                        .y = placed->position.y,
                        .width = placed->extent.x,
                        .height = placed->extent.y,
                        .shown = materials.IsShown(),
                        .removed = materials.IsRemoved(),
                        .rawPixels = picture->format >= PictureFormat::Rgb});
  }
  return result;
}

}  // namespace ZR
