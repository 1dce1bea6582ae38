#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_set>

namespace ZR {

// The links met so far along a chain in the host's model, which a damaged file can close into a
// ring. Real chains are short, and those cost no allocation.
template <typename Link>
class SeenSet {
 public:
  // True the first time a link is given.
  bool Insert(Link link) {
    const auto used = first_.begin() + count_;
    if (std::find(first_.begin(), used, link) != used) return false;
    if (count_ == first_.size()) return rest_.insert(link).second;
    first_[count_++] = link;
    return true;
  }

 private:
  std::array<Link, 8> first_{};
  size_t count_ = 0;
  std::unordered_set<Link> rest_;
};

}  // namespace ZR
