/*
 * Follows each entry's materials and material maps to the images they show, and appends the entry
 * to the user list of each image in the model's `sent` state. Materials come from the mesh, the
 * instance and, where there is one, its override, and all of them end in RecordImageUse. The lists
 * hold plain pointers, so an entry must keep its address for as long as it is listed.
 */
#include "stream/scene/image_uses.h"

#include <set>

#include "stream/attach/streamed_model.h"
#include "stream/scene/instance_stream_entry.h"

namespace ZR::Store {
namespace {

template <typename Action>
void ForEachImageOfMaterial(const ModelTables& tables, MaterialKey key, Action action) {
  const MaterialEntry* material = key != kNoMaterial ? tables.materials.Find(key) : nullptr;
  if (material == nullptr) return;
  if (const TexturedMaterial* textured = material->AsTextured()) {
    for (const ImageKey image : textured->environmentImages) action(image);
    for (const TextureSlot& slot : textured->diffuseTextures) action(slot.image);
  } else if (const FullMaterial* full = material->AsFull()) {
    for (const TextureSlot& slot : full->textures) {
      // A slot may be empty, and its key must not reach the action, which may collect keys without
      // looking them up.
      if (slot.image != kNoImage) action(slot.image);
    }
  }
}

}  // namespace

void ImageUseRecorder::RecordInstanceImages(const InstanceStreamEntry& entry,
                                            const InstanceOverride* instanceOverride) {
  // With no images in the table every lookup in RecordImageUse would fail, so the walk is skipped.
  if (model_.Tables().images.empty()) return;
  RecordImages(entry, entry.mesh->materials, entry.mesh->materialMaps);
  RecordImages(entry, entry.instance->materials, entry.instance->materialMaps);
  if (instanceOverride != nullptr) {
    RecordImages(entry, instanceOverride->materials, instanceOverride->materialMaps);
  }
}

void ImageUseRecorder::RecordImages(const InstanceStreamEntry& entry,
                                    std::span<const MaterialKey> materials,
                                    std::span<const MaterialMapKey> maps) {
  const auto record = [&](ImageKey image) { RecordImageUse(entry, image); };
  for (const MaterialKey material : materials) {
    ForEachImageOfMaterial(model_.Tables(), material, record);
  }
  for (const MaterialMapKey map : maps) {
    if (map != kNoMaterialMap) std::ranges::for_each(ImagesOfMap(map), record);
  }
}

const std::vector<ImageKey>& ImageUseRecorder::ImagesOfMap(MaterialMapKey key) {
  // The list is inserted empty before the search. A key that the table lacks therefore keeps an
  // empty list and is not searched for again. References to the lists survive later insertions, as
  // an unordered_map doesn't move its elements.
  const auto [known, isNew] = imagesOfMap_.try_emplace(key);
  const ModelTables& tables = model_.Tables();
  if (const MaterialMapEntry* map = isNew ? tables.materialMaps.Find(key) : nullptr) {
    // The set drops repeats: materials that show images 9, 2 and 9 leave the list 2, 9.
    std::set<ImageKey> images;
    const auto add = [&](ImageKey image) { images.insert(image); };
    for (const MaterialKey material : map->keys) ForEachImageOfMaterial(tables, material, add);
    for (const MaterialRun& run : map->runs) ForEachImageOfMaterial(tables, run.material, add);
    known->second.assign(images.begin(), images.end());
  }
  return known->second;
}

// A duplicate's users go to the image that it repeats, so both keys feed one list. A key that is
// not in the table is ignored.
void ImageUseRecorder::RecordImageUse(const InstanceStreamEntry& entry, ImageKey key) {
  const ImageEntry* image = model_.Tables().images.Find(key);
  if (image == nullptr) return;
  // An entry is recorded in one go, so if it is listed already, it is listed last.
  auto& users = model_.sent.images[image->IsDuplicate() ? image->duplicateOf : key].users;
  if (users.empty() || users.back() != &entry) users.push_back(&entry);
}

}  // namespace ZR::Store
