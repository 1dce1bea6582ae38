#include "stream/bounding/clustering.h"

#include <gmock/gmock.h>

#include <set>

namespace ZR::Store {
namespace {

ClusteringJob JobOf(std::vector<Box3f> boxes) {
  ClusteringJob job{.boxes = std::move(boxes), .box = {}};
  for (const Box3f& box : job.boxes) job.box.Merge(box);
  return job;
}

TEST(Clustering, CostsOverlapByVolumeOrInAFlatJobByArea) {
  // Two boxes of ideal size 0, in clusters of their own: five empty clusters cost 5 * 10 / 2. They
  // share a third of the job's box, which costs a third of 200.
  const std::vector<uint8_t> apart = {0, 1};
  for (const Vec3f size : {Vec3f{2, 5, 4}, Vec3f{2, 5, 0}, Vec3f{2, 0, 4}}) {
    const Vec3f shift{1, 0, 0};
    EXPECT_FLOAT_EQ(PartitionCost(JobOf({{{}, size}, {shift, size + shift}}), apart),
                    25 + 200.0f / 3);
  }
  const ClusteringJob flatInX = JobOf({{{0, 0, 0}, {0, 2, 4}}, {{0, 1, 0}, {0, 3, 4}}});
  EXPECT_FLOAT_EQ(PartitionCost(flatInX, apart), 25 + 200.0f / 3);
  EXPECT_FLOAT_EQ(PartitionCost(flatInX, std::vector<uint8_t>{0, kRemainder}), 30);
}

TEST(Clustering, PunishesSmallClustersInSteps) {
  // Of 280 boxes the ideal is 30; fewer than 10 are small, fewer than 5 tiny.
  const size_t sizes[] = {31, 30, 10, 9, 5, 4, 191};
  std::vector<Box3f> boxes;
  std::vector<uint8_t> clusters;
  for (uint8_t cluster = 0; cluster < kClusterCount; ++cluster) {
    const float x = 2.0f * cluster;
    boxes.insert(boxes.end(), sizes[cluster], {{x, 0, 0}, {x + 1, 1, 1}});
    clusters.insert(clusters.end(), sizes[cluster], cluster);
  }
  EXPECT_FLOAT_EQ(PartitionCost(JobOf(boxes), clusters), (1 + 21 + 220 + 260 + 2700) * 10.0f / 280);
}

TEST(Clustering, FindsSeparateHeapsAndLeavesWhatSpansThemAll) {
  const Vec3f heaps[] = {{0, 0, 0},  {90, 0, 0},  {0, 90, 0}, {90, 90, 0},
                         {0, 0, 90}, {90, 0, 90}, {0, 90, 90}};
  constexpr size_t kPerHeap = 10;
  std::vector<Box3f> boxes;
  for (const Vec3f heap : heaps) boxes.insert(boxes.end(), kPerHeap, {heap, heap + Vec3f{1, 1, 1}});
  boxes.push_back({{0, 0, 0}, {91, 91, 91}});
  const ClusteringJob job = JobOf(boxes);

  std::mt19937 random(1);
  Clustering best;
  for (int run = 0; run < 30; ++run) {
    const Clustering result = ClusterJob(0.9f, job, random);
    EXPECT_EQ(result.cost, PartitionCost(job, result.clusters));
    if (result.cost < best.cost) best = result;
  }
  // All that is left of the cost comes from the nine pairs of heaps that are apart on two axes.
  EXPECT_FLOAT_EQ(best.cost, 9.0f * 89 * 89 * 200 / (91 * 91 * 91));
  std::set<uint8_t> used;
  for (size_t i = 0; i + 1 < boxes.size(); ++i) {
    EXPECT_EQ(best.clusters[i], best.clusters[i / kPerHeap * kPerHeap]);
    used.insert(best.clusters[i]);
  }
  EXPECT_EQ(used, (std::set<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(best.clusters.back(), kRemainder);
}

}  // namespace
}  // namespace ZR::Store
