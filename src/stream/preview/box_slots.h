#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "zr/base/box.h"

namespace ZR::Store {

// A row of boxes that start empty and only grow. It finds the first that touches another box
// without a look at those that are far from it.
class BoxSlots {
 public:
  // One slot for each point, near which its box is expected. That matters only for the speed.
  explicit BoxSlots(std::span<const Vec3f> places);

  void Grow(size_t slot, const Box3f& box);

  // The lowest slot whose box touches `box` and that `accepts` agrees to.
  std::optional<size_t> FindFirst(const Box3f& box,
                                  const std::function<bool(size_t)>& accepts = nullptr) const;

 private:
  static constexpr size_t kNoSlot = std::numeric_limits<size_t>::max();

  // A k-d tree in an array: the middle node of a range is the root of that range.
  struct Node {
    size_t slot;
    Vec3f place;
    Box3f box{};
    Box3f subtreeBox{};
    size_t firstFilledSlot = kNoSlot;  // In the subtree.
  };

  static void Arrange(std::span<Node> nodes);
  static void Search(std::span<const Node> nodes, const Box3f& box,
                     const std::function<bool(size_t)>& accepts, size_t& first);

  std::vector<Node> nodes_;
  std::vector<size_t> nodeOfSlot_;
};

inline Box3f Intersection(const Box3f& a, const Box3f& b) {
  return {Max(a.min, b.min), Min(a.max, b.max)};
}

}  // namespace ZR::Store
