/*
 * Groups entries into a few cells whose boxes can stand in for them. An octree first splits the
 * entries by place, then each node clusters its own entries by overlapping bounding spheres,
 * largest first. Small cells are merged into others in two passes, tiny ones are dropped, and each
 * survivor gets its coverage. BoxSlots serves both clustering and merging, and in both a slot is
 * filled only once its cluster or cell exists, so a search finds earlier ones only.
 */
#include "stream/preview/model_previews.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "stream/preview/box_slots.h"
#include "stream/scene/scene.h"

namespace ZR::Store {
namespace {

using Entry = const InstanceStreamEntry*;

constexpr size_t kLeafCapacity = 1024;
constexpr uint32_t kMaxDepth = 64;
constexpr double kMergeableShareOfEntries = 0.0005;  // A cell with fewer members may be merged.
constexpr float kMergedAtShareOfVolume = 0.85f;
constexpr float kClusteredAtShareOfDiameter = 0.25f;
constexpr float kDroppedAtShareOfMean = 0.01f;
constexpr double kLargestShareOfMembers = 0.1;
constexpr float kCoverageShare = 0.25f;

bool Holds(const Box3f& outer, const Box3f& inner) {
  // The intersection equals the inner box exactly when that lies within the outer one. An invalid
  // box is held by none.
  return inner.IsValid() && Intersection(outer, inner) == inner;
}

// Keeps the clustering local.
struct OctreeNode {
  // The entry ends up in the deepest node that holds its whole box; one that straddles children
  // stays with their parent. False means that the box does not fit in this node.
  bool Insert(Entry entry, uint32_t depth = 0) {
    if (!Holds(box, entry->box)) return false;
    if (OfferToChildren(entry, depth)) return true;
    entries.push_back(entry);
    // The 1025th entry splits a leaf. The depth limit ends the recursion when many boxes lie so
    // close together that they keep falling into the same child.
    if (children.empty() && depth < kMaxDepth && entries.size() > kLeafCapacity) Split(depth);
    return true;
  }

  bool OfferToChildren(Entry entry, uint32_t depth) {
    return std::ranges::any_of(children,
                               [&](OctreeNode& child) { return child.Insert(entry, depth + 1); });
  }

  void Split(uint32_t depth) {
    const Vec3f centre = box.Centre();
    // Each corner spans one octant with the centre.
    for (const Vec3f corner : box.Corners())
      children.push_back({{Min(corner, centre), Max(corner, centre)}});
    // Entries that no child can hold remain here.
    std::erase_if(entries, [&](Entry entry) { return OfferToChildren(entry, depth); });
  }

  Box3f box;
  std::vector<Entry> entries{};
  std::vector<OctreeNode> children{};
};

bool AreNested(const BoundingSphere& a, const BoundingSphere& b) {
  const float difference = a.radius - b.radius;
  // One sphere lies within the other if the centres are no further apart than the radii differ.
  // Radii 5 and 2 at distance 3 are just nested, as 9 >= 9. Squares spare the root.
  return difference * difference >= LengthSquared(a.centre - b.centre);
}

bool BelongTogether(const BoundingSphere& a, const BoundingSphere& b) {
  const float squaredDistance = LengthSquared(a.centre - b.centre);
  const float sum = a.radius + b.radius;
  // Written as a negation so that NaN counts as apart.
  if (!(sum * sum >= squaredDistance)) return false;
  // The depth of overlap as a share of the smaller diameter. Radii 4 and 2 at distance 4.8 give
  // 1.2 * 0.5 / 2 = 0.3 and belong together; at distance 5 the share is 0.25, which is not enough.
  const float overlap =
      std::abs(sum - std::sqrt(squaredDistance)) * 0.5f / std::min(a.radius, b.radius);
  return AreNested(a, b) || overlap > kClusteredAtShareOfDiameter;
}

// Large enough that the boxes touch wherever rounding lets two spheres do so.
Box3f BoxAround(const BoundingSphere& sphere) {
  constexpr float kMargin = 1.001f;
  const Vec3f half = Vec3f{1, 1, 1} * (sphere.radius * kMargin);
  return {sphere.centre - half, sphere.centre + half};
}

// Trees of entries whose spheres overlap. Each entry joins the first root that it belongs with.
class Clusters {
 public:
  explicit Clusters(std::span<const Entry> entries) : roots_(entries.size()) {
    std::vector<Vec3f> centres;
    centres.reserve(entries.size());
    for (const Entry entry : entries) centres.push_back(entry->bounds.sphere.centre);
    BoxSlots reach(centres);
    for (size_t index = 0; index < entries.size(); ++index) Add(entries[index], index, reach);
  }

  void AppendCells(std::vector<PreviewCell>& cells) const {
    for (const Entry root : roots_) {
      if (root != nullptr) cells.push_back(MakeCell(root));
    }
  }

 private:
  void Add(Entry entry, size_t ownSlot, BoxSlots& reach) {
    const BoundingSphere& sphere = entry->bounds.sphere;
    const Box3f box = BoxAround(sphere);
    const auto belongsWith = [&](size_t slot) {
      return BelongTogether(roots_[slot]->bounds.sphere, sphere);
    };
    // The box search only narrows the choice, and the sphere test decides. If no cluster fits, the
    // entry begins one in its own slot.
    const size_t slot = reach.FindFirst(box, belongsWith).value_or(ownSlot);
    Entry& root = roots_[slot];
    // A newcomer also takes over as root when it is at least as large and nested with the old one,
    // which then lies inside it.
    if (root == nullptr ||
        (sphere.radius >= root->bounds.sphere.radius && AreNested(root->bounds.sphere, sphere))) {
      // After the swap `entry` is the former root, or null if the slot was empty. A former root
      // becomes a child of the new one and keeps its own children in the map.
      std::swap(root, entry);
      reach.Grow(slot, box);
    }
    if (entry != nullptr) children_[root].push_back(entry);
  }

  PreviewCell MakeCell(Entry root) const {
    PreviewCell cell;
    // Walks the tree with a stack. Children are pushed in reverse, so they come off in the order
    // in which they joined.
    for (std::vector<Entry> waiting = {root}; !waiting.empty();) {
      const Entry member = cell.members.emplace_back(waiting.back());
      waiting.pop_back();
      cell.box.Merge(member->box);
      if (const auto found = children_.find(member); found != children_.end()) {
        waiting.insert(waiting.end(), found->second.rbegin(), found->second.rend());
      }
    }
    return cell;
  }

  // In the slot of the entry that began the cluster; null in the others.
  std::vector<Entry> roots_;
  std::unordered_map<Entry, std::vector<Entry>> children_;
};

// `shared` is the part of `box` that lies in another. It may be flat only where the box is.
bool IsMostOf(const Box3f& shared, const Box3f& box) {
  const Vec3f part = shared.Extent(), whole = box.Extent();
  for (size_t axis = 0; axis < 3; ++axis) {
    // Comparing volumes says little about flat boxes, so the shared part must be flat along the
    // same axes as the whole.
    if ((part[axis] == 0) != (whole[axis] == 0)) return false;
  }
  return BoxVolume(shared) >= BoxVolume(box) * kMergedAtShareOfVolume;
}

// A cell with fewer members than the limit goes into the first earlier cell that it touches, if
// that holds most of it.
void MergeIntoEarlierCells(std::vector<PreviewCell>& cells, size_t memberLimit) {
  std::vector<Vec3f> centres;
  centres.reserve(cells.size());
  for (const PreviewCell& cell : cells) centres.push_back(cell.box.Centre());
  BoxSlots kept(centres);
  for (size_t index = 0; index < cells.size(); ++index) {
    PreviewCell& cell = cells[index];
    const std::optional<size_t> first =
        cell.members.size() < memberLimit ? kept.FindFirst(cell.box) : std::nullopt;
    // Only the first cell that is touched gets a chance. If it holds too little, the cell is kept,
    // even if a later one would hold more.
    if (!first || !IsMostOf(Intersection(cells[*first].box, cell.box), cell.box)) {
      kept.Grow(index, cell.box);
      continue;
    }
    PreviewCell& taker = cells[*first];
    taker.members.insert(taker.members.end(), cell.members.begin(), cell.members.end());
    taker.box.Merge(cell.box);
    // The taker's slot grows too, so that cells further on can touch its wider box.
    kept.Grow(*first, cell.box);
    // Blanked, not erased, because the slots in `kept` are indices into `cells`. The blanks go
    // once the loop is done.
    cell = {};
  }
  std::erase_if(cells, [](const PreviewCell& cell) { return !cell.box.IsValid(); });
}

void CollectCells(OctreeNode& node, std::vector<PreviewCell>& cells) {
  // The largest entries come first and so tend to become the roots that smaller ones join.
  std::ranges::stable_sort(node.entries, std::greater(),
                           [](Entry entry) { return entry->bounds.squaredDiagonal; });
  Clusters(node.entries).AppendCells(cells);
  for (OctreeNode& child : node.children) CollectCells(child, cells);
}

void DropTinyCells(std::vector<PreviewCell>& cells) {
  if (cells.empty()) return;
  float sum = 0;
  for (const PreviewCell& cell : cells) sum += BoxVolume(cell.box);
  // One hundredth of the mean volume. Volumes of 1000, 1000 and 5 have a mean of about 668, so the
  // limit is about 6.7 and the last cell goes.
  const float smallest = sum / static_cast<float>(cells.size()) * kDroppedAtShareOfMean;
  std::erase_if(cells, [&](const PreviewCell& cell) { return BoxVolume(cell.box) < smallest; });
}

float CoverageOf(const PreviewCell& cell) {
  const auto volumeOf = [](Entry entry) { return BoxVolume(entry->box); };
  std::vector<Entry> solid = cell.members;
  // Drops flat boxes, and through the negation also those whose volume is NaN.
  std::erase_if(solid, [&](Entry entry) { return !(volumeOf(entry) > 0); });
  if (solid.empty()) return kCoverageShare * BoxVolume(cell.box);

  std::ranges::stable_sort(solid, std::greater(), volumeOf);
  // Keeps the largest tenth, but at least one: 25 solid members leave 2, and 5 leave 1. The
  // coverage is a quarter of the volume of the box around them.
  solid.resize(std::max<size_t>(
      1, static_cast<size_t>(static_cast<double>(solid.size()) * kLargestShareOfMembers)));
  Box3f largest;
  for (const Entry entry : solid) largest.Merge(entry->box);
  return kCoverageShare * BoxVolume(largest);
}

}  // namespace

std::vector<PreviewCell> ClusterIntoCells(std::span<InstanceStreamEntry* const> entries,
                                          const Box3f& sceneBox) {
  OctreeNode root = {sceneBox};
  // An entry whose box is invalid or reaches beyond the scene box is not inserted, and so appears
  // in no cell.
  for (const Entry entry : entries) root.Insert(entry);

  std::vector<PreviewCell> cells;
  CollectCells(root, cells);

  // 10000 entries give a limit of 5, so cells of up to 4 members may be merged. With 1000 entries
  // it is cut to 0 and no cell is.
  const auto memberLimit =
      static_cast<size_t>(static_cast<double>(entries.size()) * kMergeableShareOfEntries);
  MergeIntoEarlierCells(cells, memberLimit);
  // A pass merges only into earlier cells. Reversing the order lets a small cell go into one that
  // came after it.
  std::ranges::reverse(cells);
  MergeIntoEarlierCells(cells, memberLimit);

  DropTinyCells(cells);
  for (PreviewCell& cell : cells) cell.coverage = CoverageOf(cell);
  return cells;
}

}  // namespace ZR::Store
