#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "stream/emit/key_set.h"
#include "stream/scene/instance_stream_entry.h"
#include "zr/store/keys.h"
#include "zr/store/scene.h"

namespace ZR::Store {

struct StreamedModel;

// One appearance of a model in a stream, with an entry for each of its instances. The entries are
// made together with the placement and keep their addresses until it is detached.
struct Placement {
  // Null when the instance has no entry, as one without mesh data has not.
  InstanceStreamEntry* FindEntry(InstanceKey key);

  // The stream presents `transform` as a matrix of the main model, under a key that counts down
  // from the top of the range in step with the stream include keys.
  MatrixKey TransformKey() const { return {streamIncludeKey}; }

  StreamedModel* model;
  uint32_t streamIncludeKey;  // The placement's name in the stream.
  IncludeKey includeKey;      // The include of a model that it was made for, if any.
  uint32_t attachKey;
  Matrix3x4 transform;

  std::vector<InstanceStreamEntry> entries{};
  std::vector<GroupBounds> groups{};  // The sphere of the first is that of the whole placement.
  KeySet sentOverrides{};             // By instance.
  bool usesSelectors = false;
  bool detached = false;  // Set while its entries are being taken out of the stream's lists.

  // Built by the first search: a plain stream never makes one.
  std::unordered_map<InstanceKey, InstanceStreamEntry*, IdHash> entryIndex{};
};

}  // namespace ZR::Store
