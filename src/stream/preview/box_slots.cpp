/*
 * Answers which box of lowest slot touches a given one, by means of a balanced k-d tree over the
 * expected places. The constructor fixes the shape of the tree; after that Grow only widens boxes
 * along one path, and a search skips subtrees that are too far off or hold no lower slot.
 */
#include "stream/preview/box_slots.h"

#include <algorithm>
#include <cmath>

namespace ZR::Store {

BoxSlots::BoxSlots(std::span<const Vec3f> places) : nodeOfSlot_(places.size()) {
  nodes_.reserve(places.size());
  for (const Vec3f place : places) {
    // NaN has no order and would break the partition in Arrange. The origin takes its place, which
    // can slow a search but not change its result.
    const bool canBeOrdered = !std::isnan(LengthSquared(place));
    nodes_.push_back({nodes_.size(), canBeOrdered ? place : Vec3f{}});
  }
  Arrange(nodes_);
  // Filled after Arrange, which moves the nodes around.
  for (size_t index = 0; index < nodes_.size(); ++index) nodeOfSlot_[nodes_[index].slot] = index;
}

void BoxSlots::Arrange(std::span<Node> nodes) {
  if (nodes.size() < 2) return;
  Box3f spread;
  for (const Node& node : nodes) spread.Merge(node.place);
  const auto extent = spread.Extent().ToArray();
  // Each range is split along the axis on which its places spread the most.
  const auto axis = static_cast<size_t>(std::ranges::max_element(extent) - extent.begin());

  const size_t middle = nodes.size() / 2;
  std::ranges::nth_element(nodes, nodes.begin() + static_cast<ptrdiff_t>(middle), {},
                           [axis](const Node& node) { return node.place[axis]; });
  Arrange(nodes.first(middle));
  Arrange(nodes.subspan(middle + 1));
}

void BoxSlots::Grow(size_t slot, const Box3f& box) {
  Node& target = nodes_[nodeOfSlot_[slot]];
  target.box.Merge(box);
  // Follows the same halving as Arrange: of five nodes the root is index 2, with two nodes on
  // either side. Since the nodes lie in one array, comparing addresses tells which half holds the
  // target.
  for (std::span<Node> nodes = nodes_;;) {
    const size_t middle = nodes.size() / 2;
    Node& root = nodes[middle];
    root.subtreeBox.Merge(box);
    root.firstFilledSlot = std::min(root.firstFilledSlot, slot);
    if (&root == &target) return;
    nodes = &target < &root ? nodes.first(middle) : nodes.subspan(middle + 1);
  }
}

std::optional<size_t> BoxSlots::FindFirst(const Box3f& box,
                                          const std::function<bool(size_t)>& accepts) const {
  size_t first = kNoSlot;
  Search(nodes_, box, accepts, first);
  return first != kNoSlot ? std::optional(first) : std::nullopt;
}

void BoxSlots::Search(std::span<const Node> nodes, const Box3f& box,
                      const std::function<bool(size_t)>& accepts, size_t& first) {
  if (nodes.empty()) return;
  const size_t middle = nodes.size() / 2;
  const Node& root = nodes[middle];
  // `first` is the best slot so far. A subtree without boxes has kNoSlot and is skipped even
  // before anything is found.
  if (root.firstFilledSlot >= first || !Intersection(root.subtreeBox, box).IsValid()) return;
  // `accepts` is asked last, and only about slots that have been grown.
  if (root.slot < first && Intersection(root.box, box).IsValid() &&
      (!accepts || accepts(root.slot))) {
    first = root.slot;
  }
  Search(nodes.first(middle), box, accepts, first);
  Search(nodes.subspan(middle + 1), box, accepts, first);
}

}  // namespace ZR::Store
