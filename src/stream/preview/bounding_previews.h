#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/byte_writer.h"
#include "stream/output/stream_records.h"
#include "stream/preview/preview_cell.h"
#include "stream/priority/instance_priorities.h"
#include "stream/scene/scene.h"

namespace ZR::Store {

// One list of preview cells. It is sent whole whenever it has changed, and once at the start.
class PreviewSet {
 public:
  explicit PreviewSet(PreviewKind kind) : kind_(kind) {}

  void Assign(std::vector<PreviewCell> cells);
  void Clear() { Assign({}); }
  bool HasChanged() const { return changed_; }
  size_t Size() const { return cells_.size(); }

  // The live cell of an entry, which then no longer counts as one of its members; or null.
  PreviewCell* TakeCellOf(const InstanceStreamEntry& entry);
  void Spend(PreviewCell& cell);

  // Appends the set's record if it has changed. True when that record lists no box.
  bool Sync(ByteWriter& out);

 private:
  PreviewKind kind_;
  std::vector<PreviewCell> cells_;
  std::unordered_map<const InstanceStreamEntry*, size_t> cellOfEntry_;
  bool changed_ = true;
};

// The boxes that go ahead of geometry: over whole models, for the instances that come next, and for
// those whose meshes had to give way. They point at entries, and must go before any of those does.
class BoundingPreviews {
 public:
  // Returns the number of cells.
  size_t BuildModelPreviews(Scene& scene, bool onlyWanted);
  void BuildInstancePreviews(const InstanceQueue& queue);
  void BuildEjectedPreviews(Scene& scene);

  void OnInstanceStreamed(const InstanceStreamEntry& entry);

  bool HasChanged() const {
    return models.HasChanged() || instances.HasChanged() || ejected.HasChanged();
  }
  void Sync(ByteWriter& out);

  PreviewSet models{PreviewKind::Models};
  PreviewSet instances{PreviewKind::Instances};
  PreviewSet ejected{PreviewKind::Ejected};
};

}  // namespace ZR::Store
