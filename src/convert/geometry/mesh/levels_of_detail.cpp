/*
 * Provides the settings for two extra tessellation levels and has a model tessellated and walked
 * at one of them. WalkLevel overwrites the tessellation that the model had, so whatever is needed
 * from the old one must be collected before the call.
 */
#include "convert/geometry/mesh/levels_of_detail.h"

#include "traversal/walks/tessellation_walk.h"

namespace ZR {

std::array<const TessellationParameters*, 2> ExtraLevels(bool coarsest) {
  // Static, so that the padding that the host gets to see is zero.
  static constexpr TessellationParameters kLow = {.level = TessellationLevel::Low};
  static constexpr TessellationParameters kCoarse = {.level = TessellationLevel::Custom,
                                                     .chordRatio = 30,
                                                     .angleTolerance = 70,
                                                     .minimumAngle = 0.2,
                                                     .useTolerances = 1};
  static constexpr TessellationParameters kCoarsest = {.level = TessellationLevel::Custom,
                                                       .chordRatio = 10,
                                                       .angleTolerance = 90,
                                                       .minimumAngle = 1,
                                                       .useTolerances = 1};
  // The pointers lead to static constants, so they stay valid after the return. `coarsest` changes
  // only the second level.
  return {&kLow, coarsest ? &kCoarsest : &kCoarse};
}

Status WalkLevel(Entity brepModel, const TessellationParameters& level,
                 VisitorContainer& container) {
  const Status status = Host().KVXRiRepresentationItemComputeTessellation(brepModel, &level);
  if (Failed(status)) return status;

  // The item is read after the computation, since a record read earlier would not be sure to name
  // the new tessellation.
  HostRecord<RepresentationItemData> item(brepModel);
  if (!item) return item.Status();
  WalkTess3D(Tess3DHolder(item->tessellation), container);
  return item.Release();
}

}  // namespace ZR
