/*
 * Writes a model's matrices, materials, line patterns, material maps, polygons, clip regions and
 * groups into its record stream, along with what they refer to. A method that streams a single key
 * first inserts the id into the matching set in `model.sent` and returns if it was there, so
 * shared entities go out once per model. It then looks the entity up, streams its dependencies and
 * writes its own record last, or emits a missing record if the lookup fails. Views bypass the sets
 * and are written on every call.
 */
#include "base/report.h"
#include "store/payload/payloads.h"
#include "store/records/record_writers.h"
#include "stream/attach/attach_transforms.h"
#include "stream/emit/entity_emitter.h"

namespace ZR::Store {

const Matrix3x4* EntityEmitter::FindMatrix(StreamedModel& model, MatrixKey key) {
  // In the main model a scene placement with this id takes precedence over the matrix table. Other
  // models use their table alone.
  if (&model == &models_.Main()) {
    if (const Placement* placement = scene_.FindPlacement(key.id)) return &placement->transform;
  }
  return model.Tables().matrices.Find(key);
}

void EntityEmitter::StreamMatrix(StreamedModel& model, MatrixKey key) {
  // Marked before the lookup, so a matrix that cannot be found is also counted and emitted as
  // missing just once, however many entities refer to it.
  if (!model.sent.matrices.Insert(key.id)) return;
  ++counts_.matrices;
  if (const Matrix3x4* matrix = FindMatrix(model, key)) {
    WriteMatrixRecord(RecordsOf(model), key, *matrix);
  } else {
    EmitMissing(model.streamIndex, key.id, EntityKindCode::Matrix);
  }
}

void EntityEmitter::StreamMaterials(StreamedModel& model, std::span<const MaterialKey> materials,
                                    std::span<const MaterialMapKey> maps) {
  for (const MaterialKey material : materials) {
    // StreamMaterial does not test for kNoMaterial itself and would look it up like any other key.
    if (material != kNoMaterial) StreamMaterial(model, material);
  }
  for (const MaterialMapKey map : maps) {
    if (map != kNoMaterialMap) StreamMaterialMap(model, map);
  }
}

void EntityEmitter::StreamMaterial(StreamedModel& model, MaterialKey key) {
  if (!model.sent.materials.Insert(key.id)) return;
  ++counts_.materials;
  const MaterialEntry* material = model.Tables().materials.Find(key);
  if (material == nullptr) {
    EmitMissing(model.streamIndex, key.id, EntityKindCode::Material);
  } else if (const Rgba* colour = material->AsColour()) {
    WriteColourMaterialRecord(RecordsOf(model), key, *colour);
  } else if (const TexturedMaterial* textured = material->AsTextured()) {
    StreamTexturedMaterial(model, key, *textured);
  } else {
    // The last of the three forms is not tested: an entry that is neither a colour nor textured
    // must be a full material, or this dereferences null.
    StreamFullMaterial(model, key, *material->AsFull());
  }
}

void EntityEmitter::StreamTexturedMaterial(StreamedModel& model, MaterialKey key,
                                           const TexturedMaterial& material) {
  for (const ImageKey image : material.environmentImages) RequestImage(model, image);
  for (const TextureSlot& slot : material.diffuseTextures) {
    StreamMatrix(model, slot.matrix);
    RequestImage(model, slot.image);
  }
  if (material.linePattern != kNoLinePattern) StreamLinePattern(model, material.linePattern);
  // Written after the matrices and the line pattern it names, so that a reader meets those first.
  WriteTexturedMaterialRecord(RecordsOf(model), key, material);
}

void EntityEmitter::StreamFullMaterial(StreamedModel& model, MaterialKey key,
                                       const FullMaterial& material) {
  StreamTextures(model, material.textures);
  StreamTextures(model, material.clearcoatTextures);
  StreamTextures(model, material.specularTextures);
  StreamTextures(model, material.specularGlossinessTextures);
  WriteFullMaterialRecord(RecordsOf(model), key, material);
}

void EntityEmitter::StreamTextures(StreamedModel& model, std::span<const TextureSlot> slots) {
  for (const TextureSlot& slot : slots) {
    // A slot without an image is skipped whole, so its matrix is not streamed on its account
    // either.
    if (slot.image == kNoImage) continue;
    StreamMatrix(model, slot.matrix);
    RequestImage(model, slot.image);
  }
}

void EntityEmitter::StreamLinePattern(StreamedModel& model, LinePatternKey key) {
  if (!model.sent.linePatterns.Insert(key.id)) return;
  ++counts_.linePatterns;
  if (const LinePattern* pattern = model.Tables().linePatterns.Find(key)) {
    WriteLinePatternRecord(RecordsOf(model), key, *pattern);
  } else {
    EmitMissing(model.streamIndex, key.id, EntityKindCode::LinePattern);
  }
}

void EntityEmitter::StreamMaterialMap(StreamedModel& model, MaterialMapKey key) {
  if (!model.sent.materialMaps.Insert(key.id)) return;
  ++counts_.materialMaps;
  const MaterialMapEntry* map = model.Tables().materialMaps.Find(key);
  if (map == nullptr) {
    EmitMissing(model.streamIndex, key.id, EntityKindCode::MaterialMap);
    return;
  }
  // A material may occur both in the keys and in the runs. The sent set absorbs the repeats: if
  // material 5 is listed twice and also has a run, it is still written once.
  for (const MaterialKey material : map->keys) StreamMaterial(model, material);
  for (const MaterialRun& run : map->runs) StreamMaterial(model, run.material);
  WriteMaterialMapRecord(RecordsOf(model), key, *map);
}

void EntityEmitter::StreamPolyPolygon(StreamedModel& model, PolyPolygonKey key) {
  if (!model.sent.polyPolygons.Insert(key.id)) return;
  ++counts_.polyPolygons;
  if (const PolyPolygon* polyPolygon = model.Tables().polyPolygons.Find(key)) {
    WritePolyPolygonRecord(RecordsOf(model), key, *polyPolygon);
  } else {
    EmitMissing(model.streamIndex, key.id, EntityKindCode::PolyPolygon);
  }
}

void EntityEmitter::StreamClipRegion(StreamedModel& model, ClipRegionKey key) {
  if (!model.sent.clipRegions.Insert(key.id)) return;
  ++counts_.clipRegions;
  const ClipRegion* region = model.Tables().clipRegions.Find(key);
  if (region == nullptr) {
    EmitMissing(model.streamIndex, key.id, EntityKindCode::ClipRegion);
    return;
  }
  // Polygons and matrices that several items or regions share are likewise written once, and ahead
  // of the region that names them.
  for (const ClipItem& item : *region) {
    for (const PolyPolygonKey polygon : item.polyPolygons) StreamPolyPolygon(model, polygon);
    StreamMatrix(model, item.matrix);
  }
  WriteClipRegionRecord(RecordsOf(model), key, *region);
}

void EntityEmitter::StreamGroup(StreamedModel& model, GroupKey key) {
  if (!model.sent.groups.Insert(key.id)) return;
  ++counts_.groups;
  // Not const, because ReadGroup works on the table's own entry, whose words are used below.
  GroupEntry* group = model.Tables().groups.Find(key);
  if (group == nullptr) {
    Report(model.Impl().Sink(), "Request for unknown group ({})", key.id);
    EmitMissing(model.streamIndex, key.id, EntityKindCode::Group);
    return;
  }
  ReadGroup(model.Impl(), *group);
  model.CloseFiles();
  // The first word is not streamed. Taking the rest needs at least one word to be there, so
  // ReadGroup must not leave the list empty. Five words give a wordCount of 4 and 16 bytes behind
  // the header.
  const std::span<const uint32_t> words = std::span(group->words).subspan(1);
  if (words.empty()) {
    // An entry whose size promises at least one word but yields none counts as unreadable data. A
    // smaller one is simply empty, and both are emitted as missing.
    if (group->byteSize >= sizeof(uint32_t)) model.Impl().CountUnreadableData();
    EmitMissing(model.streamIndex, key.id, EntityKindCode::Group);
    return;
  }
  ByteWriter& out = RecordsOf(model);
  out.Append(StreamGroupHeader{.key = key, .wordCount = static_cast<uint32_t>(words.size())});
  out.AppendArray(words);
}

void EntityEmitter::SendModelView(StreamedModel& model, const ViewEntry& view,
                                  const Matrix3x4& transform) {
  if (view.HasCamera()) {
    // A copy, because TransformCamera changes its argument and the view must keep its own
    // coordinates for the next call.
    ViewCamera camera = view.camera;
    TransformCamera(camera, transform);
    WriteCameraRecord(output_.Records(), view.key, camera);
  }
  if (view.HasExtras()) {
    // The images are requested through the model, while the view's records go straight to the
    // output's records. The transform is applied to the camera and not to the extras.
    for (const ImageKey image : view.images) RequestImage(model, image);
    WriteViewExtrasRecord(output_.Records(), view);
  }
}

}  // namespace ZR::Store
