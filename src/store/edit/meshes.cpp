// The operations of Model on meshes and mesh selectors.

#include <array>

#include "store/model_impl.h"
#include "store/payload/payloads.h"
#include "store/payload/stream_files.h"
#include "store/sharing/mesh_sharing.h"
#include "zr/store/exception.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

std::array<MaterialKey, 3> MaterialsOf(const MeshRecord& mesh) {
  return {mesh.faceMaterial, mesh.lineMaterial, mesh.pointMaterial};
}

std::array<MaterialMapKey, 3> MaterialMapsOf(const MeshRecord& mesh) {
  return {mesh.faceMaterialMap, mesh.lineMaterialMap, mesh.pointMaterialMap};
}

// Each of the three material slots must hold a key that passes the check, while a map slot may
// hold kNoMaterialMap, which skips it.
void CheckAppearance(const ModelTables& tables, const MeshRecord& mesh) {
  for (const MaterialKey key : MaterialsOf(mesh)) tables.CheckMaterialKey(key);
  for (const MaterialMapKey key : MaterialMapsOf(mesh)) {
    if (key != kNoMaterialMap) tables.CheckMaterialMapKey(key);
  }
}

// Fewer bits than elements are accepted, down to none; only a surplus throws. With 3 face
// elements, 0 to 3 face bits pass and 4 throw.
void CheckElementBits(const MeshRecord& mesh) {
  if (mesh.faceElementBits.size() > mesh.faceElements.size() ||
      mesh.lineElementBits.size() > mesh.lineElements.size() ||
      mesh.pointElementBits.size() > mesh.pointElements.size()) {
    throw Exception("More element bits provided than elements.");
  }
}

// Stores the mesh's payload, unless an earlier mesh's will do, and returns the entry for it.
MeshEntry StoreContent(ModelImpl& model, MeshKey key, const MeshRecord& mesh,
                       const PointSurvey& survey) {
  MeshEntry entry{.key = key,
                  .materials = MaterialsOf(mesh),
                  .materialMaps = MaterialMapsOf(mesh),
                  .box = survey.box};
  // The search must come before the write: whether the entry is derived afterwards decides if a
  // payload is appended at all.
  model.SharedMeshes().FindDuplicate(mesh, survey, entry);
  if (!entry.IsDerived()) entry.payloadOffset = AppendMeshPayload(model.Files().meshes, mesh);
  // Derived and stored entries are both recorded, and only once the offset is set, so that the
  // record is given the finished entry.
  model.SharedMeshes().Record(entry);
  return entry;
}

}  // namespace

MeshKey Model::InsertMesh(const MeshRecord& mesh) {
  ModelImpl& model = Writable();
  CheckAppearance(model.Tables(), mesh);
  CheckElementBits(mesh);
  const PointSurvey survey = SurveyPoints(mesh.points);

  MeshTable& meshes = model.Tables().meshes;
  // Every check above throws before this point, so a refused mesh neither marks the model dirty
  // nor appends a payload.
  model.MarkDirty();
  // The entry carries its own key, so the key is asked for before Add; nothing else may be added
  // to the table in between.
  return meshes.Add(StoreContent(model, meshes.NextKey(), mesh, survey));
}

void Model::ReplaceMesh(MeshKey key, const MeshRecord& mesh) {
  ModelImpl& model = Writable();
  CheckAppearance(model.Tables(), mesh);
  model.Tables().CheckMeshKey(key);
  CheckElementBits(mesh);
  const PointSurvey survey = SurveyPoints(mesh.points);

  model.MarkDirty();
  model.DiscardStreamBounding();
  // Find is dereferenced without a test, which relies on CheckMeshKey above. The slot may hold a
  // selector; AsMesh then gives null, the steps for an old mesh are skipped, and the mesh takes
  // the selector's place under the same key.
  MeshOrSelector& slot = *model.Tables().meshes.Find(key);
  MeshEntry* old = slot.AsMesh();
  if (old != nullptr) {
    model.SharedMeshes().HandOverDerivedMeshes(*old);
    // Or reopening the model would give the new content the blobs of the old.
    if (!old->levels.empty()) WriteStreamMeshToc(model, MeshEntry{.key = key});
  }

  MeshEntry entry = StoreContent(model, key, mesh, survey);
  // `old` points into the slot, so this must run before the assignment below overwrites the entry
  // that it reads.
  if (old != nullptr && old->IsDerived()) model.SharedMeshes().ForgetDerivedMesh(*old);
  slot = std::move(entry);
}

MeshKey Model::InsertMeshSelector(std::span<const MeshKey> meshes) {
  ModelImpl& model = Writable();
  ModelTables& tables = model.Tables();
  if (meshes.empty()) throw Exception("MeshKeys must contain at least one valid MeshKey.");
  for (const MeshKey key : meshes) tables.CheckMeshKey(key);
  // Every key is known to be valid by now, so a null here means a key that names a selector:
  // selectors can't be nested. A repeated key is not refused.
  for (const MeshKey key : meshes) {
    if (tables.FindMesh(key) == nullptr) {
      throw Exception("MeshKeys for a mesh selector may only contain regular meshes.");
    }
  }

  model.MarkDirty();
  return tables.meshes.Add(MeshSelector(meshes.begin(), meshes.end()));
}

}  // namespace ZR::Store
