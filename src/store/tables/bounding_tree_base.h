#pragma once

#include "zr/base/box.h"

namespace ZR::Store {

// All that the store knows of the bounding tree, which stream preparation builds or reads and then
// leaves with the model. A tree may point into the model's instance table.
class BoundingTreeBase {
 public:
  virtual ~BoundingTreeBase() = default;

  virtual Box3f RootBox() const = 0;
};

}  // namespace ZR::Store
