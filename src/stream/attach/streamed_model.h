#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "store/model_impl.h"
#include "stream/emit/key_set.h"
#include "stream/scene/mesh_lookup.h"
#include "zr/store/model.h"

namespace ZR::Store {

struct InstanceStreamEntry;
struct Placement;

// How much of an image the viewer has, and which instances show it.
struct ImageStreamState {
  bool IsWaiting() const { return previewSent && !fullSent; }

  bool previewSent = false;
  bool fullSent = false;
  std::vector<const InstanceStreamEntry*> users;
};

// All that a stream remembers having sent of one model, or having reported as missing. A detach
// forgets it as a whole.
struct SentEntities {
  KeySet clipRegions;
  KeySet groups;
  KeySet requestedImages;
  KeySet instances;
  KeySet keyedData;
  KeySet linePatterns;
  KeySet materialMaps;
  KeySet materials;
  KeySet matrices;
  KeySet meshes;  // Selectors too.
  KeySet polyPolygons;

  std::map<ImageKey, ImageStreamState> images;
  std::unordered_map<MeshKey, uint32_t, IdHash> selectorChoices;
  bool boundingTree = false;
  bool idleWorkQueued = false;  // The groups and keyed data are in the stream's lists.
};

// A model as one stream knows it.
struct StreamedModel {
  ModelImpl& Impl() const { return handle.Impl(); }
  ModelTables& Tables() const { return Impl().Tables(); }

  // Follows every read: a stream of thousands of models must not keep files of them all open. The
  // pages of blobs stay in memory, so most reads open nothing.
  void CloseFiles() const { Impl().Files().Close(); }

  // The index of the mesh that a selector stands for. The first to ask decides, by `meshLevel`.
  uint32_t& SelectorChoice(MeshKey key, const MeshSelector& selector, uint32_t meshLevel) {
    return sent.selectorChoices.try_emplace(key, ChoiceAtLevel(selector, meshLevel)).first->second;
  }

  Model handle;  // Empty when the model failed to open.
  uint32_t streamIndex;
  bool prepared = false;
  std::vector<Placement*> placements{};
  SentEntities sent{};
};

}  // namespace ZR::Store
