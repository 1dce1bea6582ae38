#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "host/owned_entity.h"

namespace ZR {

// Owns the blocks that the drawing walk has the host create. Visitors keep their handles beyond the
// walk, so the list is declared before the containers that use it and outlives them.
class CreatedBlockList {
 public:
  CreatedBlockList() = default;
  CreatedBlockList(const CreatedBlockList&) = delete;
  CreatedBlockList& operator=(const CreatedBlockList&) = delete;
  ~CreatedBlockList() { DeleteHostEntities(); }

  // Takes the block over and returns its handle.
  Entity Add(OwnedEntity block) { return blocks_.emplace_back(std::move(block)).Get(); }

  size_t Size() const { return blocks_.size(); }

  // Deletes the blocks in the order of their creation.
  void DeleteHostEntities() noexcept {
    for (OwnedEntity& block : std::exchange(blocks_, {})) block.Reset();
  }

 private:
  std::vector<OwnedEntity> blocks_;
};

}  // namespace ZR
