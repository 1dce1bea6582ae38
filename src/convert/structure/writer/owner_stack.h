#pragma once

#include <vector>

#include "base/matrix4.h"
#include "host/entity.h"

namespace ZR {

// The occurrences, drawing sheets and drawing views that the walk is in.
class OwnerStack {
 public:
  struct Owner {
    Entity entity{};
    Matrix4 matrix{};
    bool throughPrototype = false;
    bool repeated = false;  // an occurrence that has been entered before
  };

  void Push(const Owner& owner) {
    open_.push_back({owner, owner.throughPrototype ? InnermostOwn() : owner.entity});
  }

  Owner Pop() {
    const Owner owner = open_.back().owner;
    open_.pop_back();
    return owner;
  }

  // Both are null outside all. The second passes over those reached through a prototype.
  Entity Innermost() const { return open_.empty() ? Entity{} : open_.back().owner.entity; }
  Entity InnermostOwn() const { return open_.empty() ? Entity{} : open_.back().innermostOwn; }

 private:
  struct Entry {
    Owner owner;
    Entity innermostOwn;
  };

  std::vector<Entry> open_;
};

}  // namespace ZR
