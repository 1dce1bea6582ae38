#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "zr/base/box.h"

// Groups boxes into spatially coherent clusters: a k-means over sample points of the boxes, whose
// iterations are scored by how little the clusters overlap and how evenly they are filled.

namespace ZR::Store {

inline constexpr size_t kClusterCount = 7;
// Stands for the cluster of a box that no cluster holds most of.
inline constexpr uint8_t kRemainder = kClusterCount;

struct ClusteringJob {
  std::vector<Box3f> boxes;
  Box3f box;  // The union of `boxes`.
};

struct Clustering {
  std::vector<uint8_t> clusters;  // For each box, its cluster or kRemainder.
  float cost = std::numeric_limits<float>::infinity();
};

// The cheapest partition that one run from a random start meets. The run ends early once no centre
// moves by a squared distance above `tolerance`. If no partition has a cost below infinity, every
// box is in the remainder.
Clustering ClusterJob(float tolerance, const ClusteringJob& job, std::mt19937& random);

// The overlap of the clusters' boxes relative to the job's box, plus a penalty for each cluster
// that is too small. NaN or infinite when the job's box has neither volume nor area.
float PartitionCost(const ClusteringJob& job, std::span<const uint8_t> clusters);

}  // namespace ZR::Store
