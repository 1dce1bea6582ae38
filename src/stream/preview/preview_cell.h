#pragma once

#include <vector>

#include "stream/scene/instance_stream_entry.h"

namespace ZR::Store {

// A box that a viewer draws where instances are still to come. One without a valid box is spent.
struct PreviewCell {
  Box3f box{};
  std::vector<const InstanceStreamEntry*> members{};
  Box3f streamedBox{};  // Around the members that have arrived.
  float coverage = 0;   // The one volume of that box at which the cell is kept.
};

}  // namespace ZR::Store
