#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace ZR::Store {

// Divides sizes into sixteen classes. Class 0 is everything below the range; the others are spaced
// geometrically, and the last takes the upper half of the range's logarithmic span.
class SizeClasses {
 public:
  static constexpr size_t kCount = 16;

  SizeClasses() { SetRange(std::numeric_limits<float>::max(), 0); }

  void SetRange(float max, float min);
  size_t ClassOf(float size) const;

  // The size at which the class above `sizeClass` begins; for the last class, the range's maximum.
  float Threshold(size_t sizeClass) const { return thresholds_[sizeClass]; }

 private:
  std::array<float, kCount> thresholds_;
};

// A priority queue that keeps only its best size class in order, so that filling it costs little
// more than appending. Class 0 is never ordered: it is served first in, first out.
//
// `Item` has a member `priority`, and the greatest comes out first.
template <typename Item>
class SizeClassTable {
 public:
  bool Empty() const { return count_ == 0; }

  // Spaces the classes anew. Items that are already queued stay in the class they have.
  void SetRange(float max, float min) { classes_.SetRange(max, min); }

  // What waits in a class above 0, in no particular order, and where that class ends.
  const std::vector<Item>& ItemsOf(size_t sizeClass) const { return items_[sizeClass]; }
  float Threshold(size_t sizeClass) const { return classes_.Threshold(sizeClass); }

  void Push(float size, const Item& item) {
    const size_t sizeClass = classes_.ClassOf(size);
    std::vector<Item>& items = items_[sizeClass];
    items.push_back(item);
    ++count_;
    topClass_ = std::max(topClass_, sizeClass);
    if (sizeClass == topClass_ && sizeClass > 0) std::ranges::push_heap(items, {}, &Item::priority);
  }

  // The item that Pop will return. The table must not be empty.
  const Item& Peek() {
    SettleTopClass();
    return topClass_ > 0 ? items_[topClass_].front() : items_[0][readPosition_];
  }

  // Takes out the best item. The table must not be empty.
  Item Pop() {
    const Item best = Peek();
    std::vector<Item>& items = items_[topClass_];
    if (topClass_ > 0) {
      std::ranges::pop_heap(items, {}, &Item::priority);
      items.pop_back();
    } else if (++readPosition_ == items.size()) {
      items.clear();
      readPosition_ = 0;
    }
    --count_;
    return best;
  }

  // Empties the table and keeps its classes.
  void Clear() {
    for (std::vector<Item>& items : items_) items.clear();
    count_ = 0;
    topClass_ = 0;
    readPosition_ = 0;
  }

 private:
  // Moves down to the best class that still holds items, and orders it.
  void SettleTopClass() {
    if (!items_[topClass_].empty()) return;
    while (topClass_ > 0 && items_[topClass_].empty()) --topClass_;
    if (topClass_ > 0) std::ranges::make_heap(items_[topClass_], {}, &Item::priority);
  }

  SizeClasses classes_;
  std::array<std::vector<Item>, SizeClasses::kCount> items_;
  size_t count_ = 0;
  size_t topClass_ = 0;      // Every class above is empty. Unless it is 0, this one is a heap.
  size_t readPosition_ = 0;  // The next item of class 0.
};

}  // namespace ZR::Store
