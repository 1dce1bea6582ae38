#include "stream/bounding/tree_builder.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "stream/bounding/clustering.h"
#include "stream/geometry.h"

namespace ZR::Store {
namespace {

static_assert(BoundingTreeNode::kClusters == kClusterCount);

constexpr size_t kCrowdedCount = 193;
constexpr uint64_t kHeavyWeight = 1024;
constexpr float kToleranceShare = 0.01f;

// Workers read only the copied boxes, never the node.
struct Job : ClusteringJob {
  BoundingTreeNode* node;
  size_t depth;
};

using Jobs = std::vector<Job>;
using Results = std::vector<Clustering>;  // One for each job.

Results ClusterAll(float tolerance, const Jobs& jobs) {
  std::mt19937 random(std::random_device{}());
  Results results;
  results.reserve(jobs.size());
  for (const Job& job : jobs) results.push_back(ClusterJob(tolerance, job, random));
  return results;
}

// A thread that clusters one list of jobs at a time.
class Worker {
 public:
  // The previous results must have been taken. `jobs` must stay as they are until the results are
  // ready or the worker is destroyed.
  std::future<Results> Start(float tolerance, const Jobs& jobs) {
    const std::lock_guard lock(mutex_);
    task_ = Task([tolerance, &jobs] { return ClusterAll(tolerance, jobs); });
    ready_.notify_one();
    return task_.get_future();
  }

  ~Worker() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    ready_.notify_one();
  }

 private:
  using Task = std::packaged_task<Results()>;

  // Not valid when it is time to stop.
  Task TakeTask() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return stopping_ || task_.valid(); });
    return stopping_ ? Task() : std::move(task_);
  }

  void Run() {
    for (Task task = TakeTask(); task.valid(); task = TakeTask()) task();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  Task task_;
  bool stopping_ = false;
  std::jthread thread_{[this] { Run(); }};  // Last, so that it is joined before the rest goes.
};

bool NeedsSplitting(const BoundingTreeNode& node) {
  const size_t count = node.instances.size();
  return count >= kCrowdedCount || (count >= 2 && node.Weight() >= kHeavyWeight);
}

void CollectJobs(BoundingTreeNode& node, size_t depth, Jobs& jobs) {
  if (depth < BoundingTreeNode::kMaxDepth && NeedsSplitting(node)) {
    Job& job = jobs.emplace_back(Job{{}, &node, depth});
    job.boxes.reserve(node.instances.size());
    for (const InstanceEntry* instance : node.instances) {
      job.boxes.push_back(instance->box);
      UniteBox(job.box, instance->box);
    }
  }
  for (BoundingTreeNode& octant : node.octants) CollectJobs(octant, depth + 1, jobs);
}

// The first of the cheapest results; the first of all when the costs do not tell.
const Clustering& Cheapest(const std::vector<Results>& resultsByThread, size_t job) {
  constexpr float kNoCost = std::numeric_limits<float>::max();
  const Clustering* cheapest = nullptr;
  float least = kNoCost;
  for (const Results& results : resultsByThread) {
    if (!(results[job].cost >= least)) {
      cheapest = &results[job];
      least = cheapest->cost;
    }
  }
  return least < kNoCost ? *cheapest : resultsByThread.front()[job];
}

void ApplyClustering(BoundingTreeNode& node, const Clustering& clustering) {
  node.clusters = std::vector<BoundingTreeNode>(kClusterCount);
  std::vector<const InstanceEntry*> remainder;
  for (size_t i = 0; i < node.instances.size(); ++i) {
    const InstanceEntry* instance = node.instances[i];
    if (clustering.clusters[i] == kRemainder) {
      remainder.push_back(instance);
    } else {
      BoundingTreeNode& cluster = node.clusters[clustering.clusters[i]];
      cluster.instances.push_back(instance);
      UniteBox(cluster.box, instance->box);
    }
  }
  node.instances = std::move(remainder);
}

// Splits the node of every job, and returns the jobs among the new clusters.
Jobs RunBuildPass(float tolerance, std::span<Worker> workers, const Jobs& jobs) {
  std::vector<std::future<Results>> pending;
  for (Worker& worker : workers) pending.push_back(worker.Start(tolerance, jobs));
  std::vector<Results> resultsByThread(workers.size() + 1);
  resultsByThread.back() = ClusterAll(tolerance, jobs);
  for (size_t i = 0; i < pending.size(); ++i) resultsByThread[i] = pending[i].get();

  Jobs next;
  for (size_t i = 0; i < jobs.size(); ++i) {
    BoundingTreeNode& node = *jobs[i].node;
    ApplyClustering(node, Cheapest(resultsByThread, i));
    for (BoundingTreeNode& cluster : node.clusters) CollectJobs(cluster, jobs[i].depth + 1, next);
  }
  return next;
}

}  // namespace

size_t BoundingTreeBuilder::DefaultWorkerCount() {
  return std::max(std::thread::hardware_concurrency(), 1u) - 1;
}

void BoundingTreeBuilder::Build(BoundingTreeNode& root, size_t workerCount) {
  const Vec3f extent = root.box.Extent();
  const float tolerance = kToleranceShare * std::max({extent.x, extent.y, extent.z});

  Jobs jobs;
  CollectJobs(root, 0, jobs);
  if (jobs.empty()) return;

  // Declared after the jobs, which a worker may still be reading when an exception leaves.
  std::vector<Worker> workers(workerCount);
  while (!jobs.empty()) jobs = RunBuildPass(tolerance, workers, jobs);
}

}  // namespace ZR::Store
