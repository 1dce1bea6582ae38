#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "traversal/visitor_container.h"

namespace ZR {

// Bounds the recursion into sets, annotation sets and drawing blocks, whose nesting comes from a
// file. The guard is false, and the entity is not to be walked, when the walk is already inside
// that entity. Nesting deeper than in any real model throws: what lies below would be lost.
class NestingGuard {
 public:
  static constexpr size_t kMaxDepth = 256;

  NestingGuard(VisitorContainer& container, Entity entity)
      : open_(container.nesting_), admitted_(std::ranges::find(open_, entity) == open_.end()) {
    if (!admitted_) return;
    if (open_.size() == kMaxDepth) throw std::length_error("The model is nested too deeply.");
    open_.push_back(entity);
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() {
    if (admitted_) open_.pop_back();
  }

  explicit operator bool() const { return admitted_; }

 private:
  std::vector<Entity>& open_;
  bool admitted_;
};

}  // namespace ZR
