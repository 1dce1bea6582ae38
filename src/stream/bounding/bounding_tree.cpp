#include "stream/bounding/bounding_tree.h"

#include <algorithm>
#include <array>
#include <utility>

#include "store/model_impl.h"

namespace ZR::Store {
namespace {

// A node without octants is split when it gets more instances than this.
constexpr size_t kMostUnsplitInstances = 128;

// Instances that stay below both limits do not deserve a node of their own.
constexpr size_t kFewInstances = 32;
constexpr uint64_t kLightWeight = 256;

// For each octant and axis, whether it takes the upper half.
constexpr std::array<std::array<bool, 3>, BoundingTreeNode::kOctants> kUpperHalves = {{
    {true, true, true},
    {false, true, true},
    {false, false, true},
    {true, false, true},
    {true, true, false},
    {false, true, false},
    {false, false, false},
    {true, false, false},
}};

bool Contains(const Box3f& outer, const Box3f& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
         outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

bool OfferToOctants(BoundingTreeNode& node, const InstanceEntry& instance, size_t depth) {
  for (BoundingTreeNode& octant : node.octants) {
    if (octant.Insert(instance, depth + 1)) return true;
  }
  return false;
}

// Null unless exactly one child is not empty.
BoundingTreeNode* OnlyChild(BoundingTreeNode& node) {
  BoundingTreeNode* only = nullptr;
  for (auto* children : {&node.octants, &node.clusters}) {
    for (BoundingTreeNode& child : *children) {
      if (!child.IsEmpty() && std::exchange(only, &child) != nullptr) return nullptr;
    }
  }
  return only;
}

}  // namespace

uint64_t BoundingTreeNode::Weight() const {
  uint64_t weight = 0;
  for (const InstanceEntry* instance : instances) weight += instance->streamWeight;
  return weight;
}

bool BoundingTreeNode::Insert(const InstanceEntry& instance, size_t depth) {
  if (!Contains(box, instance.box)) return false;
  if (OfferToOctants(*this, instance, depth)) return true;
  instances.push_back(&instance);

  if (octants.empty() && depth < kMaxDepth && instances.size() > kMostUnsplitInstances) {
    SplitOctants();
    for (const InstanceEntry* listed : std::exchange(instances, {})) {
      if (!OfferToOctants(*this, *listed, depth)) instances.push_back(listed);
    }
  }
  return true;
}

void BoundingTreeNode::SplitOctants() {
  const Vec3f centre = box.Centre();
  octants.assign(kOctants, BoundingTreeNode{.box = box});
  for (size_t i = 0; i < kOctants; ++i) {
    for (size_t axis = 0; axis < 3; ++axis) {
      Vec3f& corner = kUpperHalves[i][axis] ? octants[i].box.min : octants[i].box.max;
      corner[axis] = centre[axis];
    }
  }
}

void BoundingTreeNode::Merge(BoundingTreeNode* parent) {
  for (auto* children : {&octants, &clusters}) {
    for (BoundingTreeNode& child : *children) child.Merge(this);
    if (std::ranges::all_of(*children, &BoundingTreeNode::IsEmpty)) {
      *children = std::vector<BoundingTreeNode>();
    }
  }

  if (BoundingTreeNode* child = instances.empty() ? OnlyChild(*this) : nullptr) {
    // The child is taken out first, because the assignment frees the array that it lies in.
    *this = BoundingTreeNode(std::move(*child));
  }

  if (parent != nullptr && instances.size() < kFewInstances && Weight() < kLightWeight) {
    parent->instances.insert(parent->instances.end(), instances.begin(), instances.end());
    instances.clear();
  }
}

const BoundingTree* FindBoundingTree(const ModelImpl& model) {
  return static_cast<const BoundingTree*>(model.GetBoundingTree());
}

}  // namespace ZR::Store
