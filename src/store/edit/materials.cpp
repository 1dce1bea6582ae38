// The operations of Model on materials, line patterns and material maps.

#include <utility>

#include "store/model_impl.h"
#include "store/sharing/value_sharing.h"
#include "zr/store/exception.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

void CheckTextureSlot(const ModelTables& tables, const TextureSlot& slot) {
  tables.CheckImageKey(slot.image);
  tables.CheckMatrixKey(slot.matrix);
}

// Accepts up to two diffuse textures, and either no environment image, a single one or the six
// faces of a cube. Two to five are refused.
void CheckTextureCounts(const TexturedMaterial& material) {
  constexpr size_t kMostDiffuseTextures = 2;
  constexpr size_t kCubeMapFaces = 6;
  if (material.diffuseTextures.size() > kMostDiffuseTextures) {
    throw Exception("Invalid diffuse texture count.");
  }
  const size_t environmentCount = material.environmentImages.size();
  if (environmentCount > 1 && environmentCount != kCubeMapFaces) {
    throw Exception("Invalid environment image count.");
  }
}

void CheckTexturedMaterial(const ModelTables& tables, const TexturedMaterial& material) {
  for (const ImageKey image : material.environmentImages) tables.CheckImageKey(image);
  for (const TextureSlot& slot : material.diffuseTextures) CheckTextureSlot(tables, slot);
  // The line pattern is optional, and the value that stands for none must not be looked up.
  if (material.linePattern != kNoLinePattern) tables.CheckLinePatternKey(material.linePattern);
}

void CheckFullMaterial(const ModelTables& tables, const FullMaterial& material) {
  for (const TextureSlot& slot : material.textures) {
    // An unused slot is skipped whole, so its matrix is not checked either.
    if (slot.image != kNoImage) CheckTextureSlot(tables, slot);
  }
}

void CheckMaterialRuns(const ModelTables& tables, std::span<const MaterialRun> runs) {
  for (const MaterialRun& run : runs) tables.CheckMaterialKey(run.material);
}

MaterialKey StoreMaterial(ModelImpl& model, MaterialEntry material) {
  model.MarkDirty();
  return model.Tables().materials.Add(std::move(material));
}

// Finding a material changes nothing, so it works in a read-only model too.
template <typename Material>
MaterialKey FindOrStoreMaterial(ModelImpl& model, const Material& material) {
  // The search comes before CheckWritable, so a read-only model throws only when the material
  // would have to be added.
  if (const auto shared = model.SharedValues().Find(material)) return *shared;
  model.CheckWritable();
  const MaterialKey key = StoreMaterial(model, material);
  // Makes the new material known to later searches, which then return this key instead of adding
  // an equal one.
  model.SharedValues().Record(key);
  return key;
}

}  // namespace

// Adds an entry on each call without searching for an equal colour, unlike
// FindOrInsertColourMaterial.
MaterialKey Model::InsertColourMaterial(const Rgba& colour) {
  return StoreMaterial(Writable(), colour);
}

MaterialKey Model::FindOrInsertColourMaterial(const Rgba& colour) {
  return FindOrStoreMaterial(Impl(), colour);
}

MaterialKey Model::InsertTexturedMaterial(const TexturedMaterial& material) {
  ModelImpl& model = Impl();
  CheckTextureCounts(material);
  // The counts are checked first, so a wrong count is reported even for a read-only model. The
  // keys need the tables and are checked after this.
  model.CheckWritable();
  CheckTexturedMaterial(model.Tables(), material);
  return StoreMaterial(model, material);
}

MaterialKey Model::InsertFullMaterial(const FullMaterial& material) {
  // Uses Impl and not Writable, because a material that is already stored can be returned from a
  // read-only model. The keys are checked in either case.
  CheckFullMaterial(Impl().Tables(), material);
  return FindOrStoreMaterial(Impl(), material);
}

LinePatternKey Model::InsertLinePattern(const LinePattern& pattern) {
  ModelImpl& model = Writable();
  // Thrown before MarkDirty, so a refused pattern does not mark the model as changed.
  if (pattern.units.empty()) throw Exception("Used an invalid Line Pattern with no value");
  model.MarkDirty();
  return model.Tables().linePatterns.Add(pattern);
}

MaterialMapKey Model::InsertMaterialMap(std::span<const MaterialRun> runs) {
  ModelImpl& model = Writable();
  CheckMaterialRuns(model.Tables(), runs);
  model.MarkDirty();
  // The runs are copied, so the caller's span need not outlive the call.
  return model.Tables().materialMaps.Add({.runs = {runs.begin(), runs.end()}});
}

// Overwrites the runs in place under the same key, so everything that refers to the map gets the
// new runs. All keys are checked first, and a failed check leaves the old map intact.
void Model::ReplaceMaterialMap(MaterialMapKey key, std::span<const MaterialRun> runs) {
  ModelImpl& model = Writable();
  CheckMaterialRuns(model.Tables(), runs);
  model.Tables().CheckMaterialMapKey(key);
  model.MarkDirty();
  *model.Tables().materialMaps.Find(key) = {.runs = {runs.begin(), runs.end()}};
}

}  // namespace ZR::Store
