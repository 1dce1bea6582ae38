#include "stream/bounding/clustering.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "stream/geometry.h"

namespace ZR::Store {
namespace {

constexpr int kMaxIterations = 25;

constexpr size_t kSampleCount = 15;
constexpr uint8_t kMajority = kSampleCount / 2 + 1;
// One more than the samples, so that the loops over them fill whole vector registers.
constexpr size_t kLanes = 16;

constexpr double kOverlapWeight = 200;
constexpr float kSizeWeight = 10;
constexpr float kIdealShare = 0.10989012f;  // 1 / 9.1
constexpr uint64_t kSmallDivisor = 28;
constexpr uint64_t kTinyDivisor = 56;
constexpr uint64_t kPenaltyStep = 10;

using Centres = std::array<Vec3f, kClusterCount>;

// The corners and the middle of a box's bottom, of its top, and of the plane half way between.
struct Samples {
  explicit Samples(const Box3f& box) {
    const auto [x0, y0, z0] = box.min;
    const auto [x1, y1, z1] = box.max;
    const auto [cx, cy, cz] = box.Centre();
    x = {x0, x1, x0, x1, cx, x0, x1, x0, x1, cx, x0, x1, x0, x1, cx};
    y = {y0, y0, y1, y1, cy, y0, y0, y1, y1, cy, y0, y0, y1, y1, cy};
    z = {z0, z0, z0, z0, z0, z1, z1, z1, z1, z1, cz, cz, cz, cz, cz};
  }

  std::array<float, kLanes> x;
  std::array<float, kLanes> y;
  std::array<float, kLanes> z;
};

// The samples that are nearest to one centre.
struct Members {
  Vec3f sum;
  size_t count = 0;
};
using Membership = std::array<Members, kClusterCount>;

Vec3f RandomPoint(const Box3f& box, std::mt19937& random) {
  constexpr float kRange = 4294967296.0f;
  Vec3f point;
  for (size_t axis = 3; axis-- > 0;) {
    point[axis] = static_cast<float>(random()) / kRange * box.Extent()[axis] + box.min[axis];
  }
  return point;
}

// Of centres at the same distance, the first wins.
std::array<uint32_t, kLanes> NearestCentres(const Samples& samples, const Centres& centres) {
  std::array<uint32_t, kLanes> nearest{};
  std::array<float, kLanes> least;
  least.fill(std::numeric_limits<float>::max());
  for (uint32_t cluster = 0; cluster < kClusterCount; ++cluster) {
    const Vec3f centre = centres[cluster];
    for (size_t i = 0; i < kLanes; ++i) {
      const float dx = samples.x[i] - centre.x;
      const float dy = samples.y[i] - centre.y;
      const float dz = samples.z[i] - centre.z;
      const float distance = dx * dx + dy * dy + dz * dz;
      // A mask in place of a branch lets the compiler take several lanes at once.
      const uint32_t closer = distance < least[i] ? UINT32_MAX : 0;
      nearest[i] = (cluster & closer) | (nearest[i] & ~closer);
      least[i] = distance < least[i] ? distance : least[i];
    }
  }
  return nearest;
}

// Gives every sample to its nearest centre, and every box to the centre with most of its samples.
Membership Assign(std::span<const Box3f> boxes, const Centres& centres,
                  std::span<uint8_t> clusters) {
  Membership membership{};
  for (size_t index = 0; index < boxes.size(); ++index) {
    const Samples samples(boxes[index]);
    const std::array<uint32_t, kLanes> nearest = NearestCentres(samples, centres);
    std::array<uint8_t, kClusterCount> votes{};
    uint8_t winner = kRemainder;
    for (size_t i = 0; i < kSampleCount; ++i) {
      Members& members = membership[nearest[i]];
      members.sum += {samples.x[i], samples.y[i], samples.z[i]};
      ++members.count;
      if (++votes[nearest[i]] == kMajority) winner = static_cast<uint8_t>(nearest[i]);
    }
    clusters[index] = winner;
  }
  return membership;
}

// Moves each centre to the mean of its samples, or to a new random point if it has none. Returns
// whether they have all settled.
bool UpdateCentres(const Membership& membership, const Box3f& box, float tolerance,
                   std::mt19937& random, Centres& centres) {
  bool converged = true;
  for (size_t cluster = 0; cluster < kClusterCount; ++cluster) {
    const auto& [sum, count] = membership[cluster];
    const Vec3f centre =
        count > 0 ? sum * (1.0f / static_cast<float>(count)) : RandomPoint(box, random);
    if (count == 0 || LengthSquared(centre - centres[cluster]) > tolerance) converged = false;
    centres[cluster] = centre;
  }
  return converged;
}

bool IsSolid(Vec3d extent) { return extent.x > 0 && extent.y > 0 && extent.z > 0; }

// The area of a box that is flat on one axis.
double Area(Vec3d extent) {
  if (!(extent.x > 0)) return std::max(extent.y, 0.0) * extent.z;
  return extent.y > 0 ? extent.x * extent.y : extent.x * extent.z;
}

double Measure(Vec3d extent, bool solid) {
  return solid ? extent.x * extent.y * extent.z : Area(extent);
}

// The extents are not clamped, so solid boxes that are apart on exactly two axes count as well.
double Overlap(const Box3f& a, const Box3f& b, bool solid) {
  const double overlap = Measure((Min(a.max, b.max) - Max(a.min, b.min)).As<double>(), solid);
  return std::isfinite(overlap) && overlap > 0 ? overlap : 0;
}

uint64_t SizePenalty(uint64_t members, uint64_t boxCount) {
  const auto ideal = static_cast<uint64_t>(static_cast<float>(boxCount) * kIdealShare);
  if (members > ideal) return 0;
  uint64_t penalty = ideal - members + 1;
  if (members < boxCount / kSmallDivisor) penalty *= kPenaltyStep;
  if (members < boxCount / kTinyDivisor) penalty *= kPenaltyStep;
  return penalty;
}

}  // namespace

float PartitionCost(const ClusteringJob& job, std::span<const uint8_t> clusters) {
  std::array<Box3f, kRemainder + 1> boxes;
  std::array<uint64_t, kRemainder + 1> sizes{};
  for (size_t i = 0; i < clusters.size(); ++i) {
    UniteBox(boxes[clusters[i]], job.boxes[i]);
    ++sizes[clusters[i]];
  }

  const Vec3d extent = job.box.Extent().As<double>();
  const bool solid = IsSolid(extent);
  float penalty = 0;
  double overlap = 0;
  for (size_t a = 0; a < kClusterCount; ++a) {
    penalty += static_cast<float>(SizePenalty(sizes[a], clusters.size()));
    for (size_t b = a + 1; b < kClusterCount; ++b) {
      overlap += Overlap(boxes[a], boxes[b], solid);
    }
  }
  return static_cast<float>(overlap * (kOverlapWeight / Measure(extent, solid))) +
         penalty * (kSizeWeight / static_cast<float>(clusters.size()));
}

Clustering ClusterJob(float tolerance, const ClusteringJob& job, std::mt19937& random) {
  std::vector<uint8_t> clusters(job.boxes.size(), 0);
  // Boxes that are all the same point stay together whatever the centres do, and never converge.
  if (job.box.min == job.box.max) return {clusters, PartitionCost(job, clusters)};

  Clustering best{.clusters = std::vector(job.boxes.size(), kRemainder)};
  Centres centres;
  for (Vec3f& centre : centres) centre = RandomPoint(job.box, random);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    const Membership membership = Assign(job.boxes, centres, clusters);
    const float cost = PartitionCost(job, clusters);
    // A NaN on either side replaces the best: a job without a measure still gets split.
    if (!(cost >= best.cost)) {
      best.clusters.swap(clusters);
      best.cost = cost;
    }
    if (UpdateCentres(membership, job.box, tolerance, random, centres)) break;
  }
  return best;
}

}  // namespace ZR::Store
