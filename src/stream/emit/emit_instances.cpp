/*
 * Writes the records of meshes, selectors and instances, and copies the blobs of mesh levels. What
 * a record refers to is streamed before the record, and the sets in model.sent keep a second
 * request from writing it again. StreamInstanceRecords is the entry for an instance: it puts the
 * overrides of the main model first and then the instance, which may stand for several placements.
 */
#include "store/records/record_writers.h"
#include "stream/emit/entity_emitter.h"

namespace ZR::Store {

void EntityEmitter::StreamMesh(StreamedModel& model, const MeshEntry& mesh) {
  // A derived mesh names its base in its record, so the base goes first. If the base was sent
  // before, StreamOwnMesh returns at once.
  if (mesh.IsDerived()) StreamOwnMesh(model, ResolveBaseMesh(model.Tables(), mesh));
  StreamOwnMesh(model, mesh);
}

void EntityEmitter::StreamOwnMesh(StreamedModel& model, const MeshEntry& mesh) {
  if (!model.sent.meshes.Insert(mesh.key.id)) return;
  ++counts_.meshes;
  StreamMaterials(model, mesh.materials, mesh.materialMaps);
  if (mesh.IsDerived()) StreamMatrix(model, mesh.matrix);
  // The record carries its own stream index, so it goes through Records() and needs no model
  // switch before it.
  output_.Records().Append(StreamMeshRecord{.streamIndex = model.streamIndex,
                                            .key = mesh.key,
                                            .base = mesh.base,
                                            .matrix = mesh.matrix,
                                            .materials = mesh.materials,
                                            .materialMaps = mesh.materialMaps,
                                            .box = mesh.box});
  if (mesh.IsDerived()) return;
  if (const size_t derived = model.Impl().CountDerivedMeshes(mesh.key); derived != 0) {
    WriteCountRecord(output_.Records(), model.streamIndex, mesh.key.id,
                     static_cast<uint32_t>(derived), CountKind::DerivedMeshes);
  }
}

void EntityEmitter::StreamMeshSelector(StreamedModel& model, MeshKey key,
                                       const MeshSelector& selector) {
  // Selectors and meshes share one set of sent keys, so a selector's key must not also be the key
  // of a mesh in the same model.
  if (!model.sent.meshes.Insert(key.id)) return;
  const uint32_t choice = model.SelectorChoice(key, selector, settings_.meshLevel);
  StreamMesh(model, *model.Tables().FindMesh(selector[choice]));
  WriteMeshSelectorRecord(RecordsOf(model), key, selector, choice);
}

void EntityEmitter::StreamLevelBlobs(StreamedModel& model, const MeshEntry& mesh,
                                     uint32_t& nextLevel, uint64_t budget) {
  const auto levelCount = static_cast<uint32_t>(mesh.levels.size());
  if (nextLevel == 0) ++counts_.meshLevels;
  while (nextLevel < levelCount) {
    // Advanced before the copy, so that the next call goes on with the following level and a level
    // is not tried twice.
    const MeshBlobEntry& level = mesh.levels[nextLevel++];
    if (level.size != 0 && level.IsUsable() &&
        !output_.AppendBlob(model.streamIndex, model.Impl().Files().streamMeshReader, level.offset,
                            level.size)) {
      // The vertices after a gap would be taken for the missing ones.
      nextLevel = levelCount;
      EmitUnreadable(model, mesh.key.id, EntityKindCode::Mesh);
    }
    // Checked after a level, so a call makes progress even with the budget used up. The budget is
    // compared with the output's whole BytesWritten(), not with the bytes of this call.
    if (budget != kNoBudget && (!output_.Accepting() || output_.BytesWritten() > budget)) return;
  }
}

// Call it once for each entry: instancesLeft goes down even when the record was sent for another
// placement.
void EntityEmitter::StreamInstanceRecords(InstanceStreamEntry& entry) {
  StreamedModel& model = *entry.placement->model;
  const InstanceKey key = entry.instance->key;
  const bool isNew = model.sent.instances.Insert(key.id);
  if (!models_.Main().Tables().instanceOverrides.empty()) {
    // The one record of an instance serves every placement of its model.
    if (isNew) {
      // For a model placed three times, the first entry sends the overrides of all three
      // placements and then the one record. The other two entries find their overrides in
      // sentOverrides.
      for (Placement* placement : model.placements) StreamOverride(*placement, key);
    } else {
      // Covers a placement that was not yet in model.placements when the instance's record went
      // out.
      StreamOverride(*entry.placement, key);
    }
  }
  if (isNew) StreamInstance(entry);
  entry.instanceSent = true;
  ++counts_.instances;
  --statistics_.instancesLeft;
}

void EntityEmitter::StreamOverride(Placement& placement, InstanceKey instance) {
  StreamedModel& main = models_.Main();
  const InstanceOverride* values =
      main.Tables().instanceOverrides.Find({placement.includeKey, instance});
  if (values == nullptr || !placement.sentOverrides.Insert(instance.id)) return;
  // The override belongs to the main model, so its materials and clip region are looked up and
  // sent there, not in the placed model.
  StreamMaterials(main, values->materials, values->materialMaps);
  if (values->clipRegion != kNoClipRegion) StreamClipRegion(main, values->clipRegion);
  WriteInstanceOverrideRecord(output_.Records(), {IncludeKey{placement.streamIncludeKey}, instance},
                              *values);
}

void EntityEmitter::StreamInstance(const InstanceStreamEntry& entry) {
  const Placement& placement = *entry.placement;
  StreamedModel& model = *placement.model;
  const InstanceEntry& instance = *entry.instance;
  if (instance.attribute) {
    WriteInstanceAttributeRecord(RecordsOf(model), instance.key, *instance.attribute);
  }
  StreamMaterials(model, instance.materials, instance.materialMaps);
  StreamMatrix(model, instance.matrix);
  if (instance.clipRegion != kNoClipRegion) StreamClipRegion(model, instance.clipRegion);
  // RecordsOf is asked again after the dependencies. Had one of them caused a flush, the new chunk
  // would not name the model yet, and RecordsOf would add the switch record.
  RecordsOf(model).Append(
      StreamInstanceRecord{.streamIncludeKey = placement.streamIncludeKey,
                           .key = instance.key,
                           .nodePath = placement.groups[entry.groupIndex].nodePath,
                           .mesh = instance.mesh,
                           .matrix = instance.matrix,
                           .materials = instance.materials,
                           .materialMaps = instance.materialMaps,
                           .clipRegion = instance.clipRegion,
                           .flags = instance.flags & InstanceFlags::kAllShown,
                           .modifiers = instance.modifiers});
}

}  // namespace ZR::Store
