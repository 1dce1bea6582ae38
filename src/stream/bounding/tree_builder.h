#pragma once

#include <cstddef>

#include "stream/bounding/bounding_tree.h"

namespace ZR::Store {

// Splits the nodes that octants have left with too many or too heavy instances into clusters, and
// those again. Every thread clusters every node from a random start of its own and the cheapest
// result wins, so the tree differs from run to run.
class BoundingTreeBuilder {
 public:
  // One less than the hardware's threads: the caller's thread works too.
  static size_t DefaultWorkerCount();

  // The workers are joined before this returns or throws, and an exception of theirs is thrown
  // here. None is started when no node needs splitting. Empty clusters are left for Merge.
  static void Build(BoundingTreeNode& root, size_t workerCount = DefaultWorkerCount());
};

}  // namespace ZR::Store
