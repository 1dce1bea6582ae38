#include "stream/preview/model_previews.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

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
  return Min(outer.min, inner.min) == outer.min && Max(outer.max, inner.max) == outer.max;
}

// Keeps the clustering local.
struct OctreeNode {
  bool Insert(Entry entry, uint32_t depth = 0) {
    if (!Holds(box, entry->box)) return false;
    if (OfferToChildren(entry, depth)) return true;
    entries.push_back(entry);
    if (children.empty() && depth < kMaxDepth && entries.size() > kLeafCapacity) Split(depth);
    return true;
  }

  bool OfferToChildren(Entry entry, uint32_t depth) {
    return std::ranges::any_of(children,
                               [&](OctreeNode& child) { return child.Insert(entry, depth + 1); });
  }

  void Split(uint32_t depth) {
    const Vec3f centre = box.Centre();
    for (const Vec3f corner : box.Corners())
      children.push_back({{Min(corner, centre), Max(corner, centre)}});
    std::erase_if(entries, [&](Entry entry) { return OfferToChildren(entry, depth); });
  }

  Box3f box;
  std::vector<Entry> entries{};
  std::vector<OctreeNode> children{};
};

// Trees of entries whose spheres overlap, each under its largest.
class Clusters {
 public:
  void Add(Entry entry) {
    const BoundingSphere& sphere = entry->bounds.sphere;
    for (Entry& root : roots_) {
      const BoundingSphere& other = root->bounds.sphere;
      const float squaredDistance = LengthSquared(other.centre - sphere.centre);
      const float sum = other.radius + sphere.radius, difference = other.radius - sphere.radius;
      if (!(sum * sum >= squaredDistance)) continue;
      const bool nested = difference * difference >= squaredDistance;
      const float overlap =
          std::abs(sum - std::sqrt(squaredDistance)) * 0.5f / std::min(other.radius, sphere.radius);
      if (!nested && !(overlap > kClusteredAtShareOfDiameter)) continue;

      if (nested && sphere.radius >= other.radius) std::swap(root, entry);
      children_[root].push_back(entry);
      return;
    }
    roots_.push_back(entry);
  }

  std::span<const Entry> Roots() const { return roots_; }

  PreviewCell MakeCell(Entry root) const {
    PreviewCell cell;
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

 private:
  std::vector<Entry> roots_;
  std::unordered_map<Entry, std::vector<Entry>> children_;
};

Box3f Intersection(const Box3f& a, const Box3f& b) {
  return {Max(a.min, b.min), Min(a.max, b.max)};
}

// `shared` is the part of `box` that lies in another. It may be flat only where the box is.
bool IsMostOf(const Box3f& shared, const Box3f& box) {
  const Vec3f part = shared.Extent(), whole = box.Extent();
  for (size_t axis = 0; axis < 3; ++axis) {
    if ((part[axis] == 0) != (whole[axis] == 0)) return false;
  }
  return BoxVolume(shared) >= BoxVolume(box) * kMergedAtShareOfVolume;
}

void InsertWithMerging(PreviewCell cell, size_t memberLimit, std::vector<PreviewCell>& cells) {
  if (!cell.box.IsValid()) return;
  if (cell.members.size() < memberLimit) {
    const auto first = std::ranges::find_if(cells, [&](const PreviewCell& other) {
      return Intersection(other.box, cell.box).IsValid();
    });
    if (first != cells.end() && IsMostOf(Intersection(first->box, cell.box), cell.box)) {
      first->members.insert(first->members.end(), cell.members.begin(), cell.members.end());
      first->box.Merge(cell.box);
      return;
    }
  }
  cells.push_back(std::move(cell));
}

void CollectCells(OctreeNode& node, size_t memberLimit, std::vector<PreviewCell>& cells) {
  std::ranges::stable_sort(node.entries, std::greater(),
                           [](Entry entry) { return entry->bounds.squaredDiagonal; });
  Clusters clusters;
  for (const Entry entry : node.entries) clusters.Add(entry);
  for (const Entry root : clusters.Roots())
    InsertWithMerging(clusters.MakeCell(root), memberLimit, cells);
  for (OctreeNode& child : node.children) CollectCells(child, memberLimit, cells);
}

void DropTinyCells(std::vector<PreviewCell>& cells) {
  if (cells.empty()) return;
  float sum = 0;
  for (const PreviewCell& cell : cells) sum += BoxVolume(cell.box);
  const float smallest = sum / static_cast<float>(cells.size()) * kDroppedAtShareOfMean;
  std::erase_if(cells, [&](const PreviewCell& cell) { return BoxVolume(cell.box) < smallest; });
}

float CoverageOf(const PreviewCell& cell) {
  const auto volumeOf = [](Entry entry) { return BoxVolume(entry->box); };
  std::vector<Entry> solid = cell.members;
  std::erase_if(solid, [&](Entry entry) { return !(volumeOf(entry) > 0); });
  if (solid.empty()) return kCoverageShare * BoxVolume(cell.box);

  std::ranges::stable_sort(solid, std::greater(), volumeOf);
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
  for (const Entry entry : entries) root.Insert(entry);

  // Merging looks only at the cells that came before, so it is done once in each direction.
  const auto memberLimit =
      static_cast<size_t>(static_cast<double>(entries.size()) * kMergeableShareOfEntries);
  std::vector<PreviewCell> forward, cells;
  CollectCells(root, memberLimit, forward);
  for (auto cell = forward.rbegin(); cell != forward.rend(); ++cell)
    InsertWithMerging(std::move(*cell), memberLimit, cells);

  DropTinyCells(cells);
  for (PreviewCell& cell : cells) cell.coverage = CoverageOf(cell);
  return cells;
}

}  // namespace ZR::Store
