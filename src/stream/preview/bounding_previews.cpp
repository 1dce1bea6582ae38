/*
 * Keeps three sets of boxes that stand in for geometry which has not arrived. Each build method
 * replaces the cells of one set, a streamed entry is taken out of the sets and may use up its
 * cell, and Sync appends a record for each set that has changed. Cells are found by entry through
 * an index map, so a cell that is used up is blanked in place and the positions of the others hold
 * until the next Assign.
 */
#include "stream/preview/bounding_previews.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "store/tables/entries.h"
#include "stream/attach/streamed_model.h"
#include "stream/preview/model_previews.h"
#include "stream/scene/mesh_lookup.h"

namespace ZR::Store {
namespace {

constexpr size_t kMostInstancePreviews = 128;

PreviewCell CellOf(const InstanceStreamEntry& entry) {
  return {.box = entry.box, .members = {&entry}};
}

}  // namespace

void PreviewSet::Assign(std::vector<PreviewCell> cells) {
  // Giving nothing to an empty set is no change, so clearing it over and over causes no further
  // records.
  if (cells.empty() && cells_.empty()) return;
  cellOfEntry_.clear();
  cells_ = std::move(cells);
  changed_ = true;
  for (size_t index = 0; index < cells_.size(); ++index) {
    for (const InstanceStreamEntry* member : cells_[index].members) cellOfEntry_[member] = index;
  }
}

PreviewCell* PreviewSet::TakeCellOf(const InstanceStreamEntry& entry) {
  // The entry leaves the map even if its cell is already spent, so it can yield a cell only once
  // after each Assign.
  const auto taken = cellOfEntry_.extract(&entry);
  return taken && cells_[taken.mapped()].box.IsValid() ? &cells_[taken.mapped()] : nullptr;
}

void PreviewSet::Spend(PreviewCell& cell) {
  // A default cell has no valid box, which marks it as spent. Erasing it would shift the indices
  // in `cellOfEntry_`.
  cell = {};
  changed_ = true;
}

bool PreviewSet::Sync(ByteWriter& out) {
  if (!changed_) return false;
  const auto isLive = [](const PreviewCell& cell) { return cell.box.IsValid(); };
  // The count goes into the header ahead of the boxes, so both passes must use the same test for
  // live cells.
  const auto boxCount = static_cast<uint32_t>(std::ranges::count_if(cells_, isLive));
  out.Append(PreviewsHeader{.boxCount = boxCount, .kind = kind_});
  for (const PreviewCell& cell : cells_) {
    if (isLive(cell)) out.Append(cell.box);
  }
  changed_ = false;
  return boxCount == 0;
}

size_t BoundingPreviews::BuildModelPreviews(Scene& scene, bool onlyWanted) {
  const auto candidates = scene.EntriesWhere([&](const InstanceStreamEntry& entry) {
    const Vec3f extent = entry.box.Extent();
    // A box that is flat along an axis has the product 0 and is not taken as solid.
    const bool isSolid = HasFaces(entry.placement->model->Tables(), *entry.mesh) &&
                         extent.x * extent.y * extent.z != 0;
    const bool willShow = entry.shownKinds != 0 && !entry.hidden && !entry.excluded;
    return isSolid && willShow && !entry.levelsDone && (entry.wanted || !onlyWanted);
  });
  models.Assign(ClusterIntoCells(candidates, scene.Bounds()));
  return models.Size();
}

void BoundingPreviews::BuildInstancePreviews(const InstanceQueue& queue) {
  std::vector<QueuedInstance> next;
  // Goes from the highest size class down, never to class 0, and stops once more than 128 items
  // are gathered. With 100 in the top class and 60 in the next, 160 are gathered and the 128 of
  // highest priority are kept.
  for (size_t sizeClass = SizeClasses::kCount - 1;
       sizeClass > 0 && next.size() <= kMostInstancePreviews; --sizeClass) {
    if (queue.Threshold(sizeClass) <= std::numeric_limits<float>::min()) break;
    next.insert(next.end(), queue.ItemsOf(sizeClass).begin(), queue.ItemsOf(sizeClass).end());
  }
  const size_t count = std::min(next.size(), kMostInstancePreviews);
  // Only the part that is kept needs an order, highest priority first.
  std::ranges::partial_sort(next, next.begin() + static_cast<ptrdiff_t>(count), std::greater(),
                            &QueuedInstance::priority);

  std::vector<PreviewCell> cells;
  for (const QueuedInstance& item : std::span(next).first(count))
    cells.push_back(CellOf(*item.entry));
  instances.Assign(std::move(cells));
}

void BoundingPreviews::BuildEjectedPreviews(Scene& scene) {
  std::vector<PreviewCell> cells;
  for (const InstanceStreamEntry* entry :
       scene.EntriesWhere([](const InstanceStreamEntry& e) { return e.waitingForBudget; })) {
    // Has no members, so a streamed entry never takes such a cell; these change only when the set
    // is built again.
    cells.push_back({.box = entry->box});
  }
  ejected.Assign(std::move(cells));
}

void BoundingPreviews::OnInstanceStreamed(const InstanceStreamEntry& entry) {
  if (PreviewCell* cell = models.TakeCellOf(entry)) {
    cell->streamedBox.Merge(entry.box);
    if (BoxVolume(cell->streamedBox) != cell->coverage) models.Spend(*cell);
  }
  if (PreviewCell* cell = instances.TakeCellOf(entry)) instances.Spend(*cell);
}

void BoundingPreviews::Sync(ByteWriter& out) {
  models.Sync(out);
  // Clearing a set that has run dry counts as a change, on which the next request fills it again.
  if (instances.Sync(out)) instances.Clear();
  ejected.Sync(out);
}

}  // namespace ZR::Store
