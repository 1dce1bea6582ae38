#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/tables/bounding_tree_base.h"
#include "store/tables/entries.h"

namespace ZR::Store {

class ModelImpl;

// A node's place in its tree: four bits for each level, the lowest for the root's children. Each
// level holds the number of a child among those that are not empty, or all ones below the node.
inline constexpr uint64_t kRootNodePath = UINT64_MAX;

constexpr uint64_t ChildNodePath(uint64_t parentPath, size_t parentDepth, uint64_t childNumber) {
  constexpr uint64_t kLevelMask = 0xF;
  const size_t shift = 4 * parentDepth % 64;
  return (parentPath & ~(kLevelMask << shift)) | childNumber << shift;
}

// A box, the instances that are listed with it, and its children. The instances belong to the
// model's table.
struct BoundingTreeNode {
  static constexpr size_t kOctants = 8;
  static constexpr size_t kClusters = 7;
  // The root has depth 0. No node lies deeper than this, so that every path fits.
  static constexpr size_t kMaxDepth = 16;

  bool IsEmpty() const { return instances.empty() && octants.empty() && clusters.empty(); }

  // The stream weight of the node's own instances, in KiB.
  uint64_t Weight() const;

  // Lists the instance with the deepest octant that contains its box, and splits a node that has
  // become crowded. False when this node does not contain it.
  bool Insert(const InstanceEntry& instance, size_t depth = 0);

  // Gives the node eight new, empty octants.
  void SplitOctants();

  // Tidies the subtree, from the leaves up: empty children go, a node that only holds one child
  // becomes that child, and a few light instances move up to their node's parent.
  void Merge(BoundingTreeNode* parent = nullptr);

  // Calls `action(child)` for each child that is not empty: the octants, then the clusters.
  template <typename Action>
  void ForEachChild(Action&& action) const {
    for (const auto* children : {&octants, &clusters}) {
      for (const BoundingTreeNode& child : *children) {
        if (!child.IsEmpty()) action(child);
      }
    }
  }

  // Calls `visitor(node, path)` for this node and then for all below it, depth first.
  template <typename Visitor>
  void Visit(Visitor&& visitor, uint64_t path = kRootNodePath, size_t depth = 0) const {
    visitor(*this, path);
    uint64_t number = 0;
    ForEachChild([&](const BoundingTreeNode& child) {
      child.Visit(visitor, ChildNodePath(path, depth, number++), depth + 1);
    });
  }

  Box3f box{};
  std::vector<const InstanceEntry*> instances{};
  std::vector<BoundingTreeNode> octants{};   // None, or kOctants.
  std::vector<BoundingTreeNode> clusters{};  // None, or kClusters.
};

// Sums up the nodes that it visits.
struct CountVisitor {
  void operator()(const BoundingTreeNode& node, uint64_t /*path*/) {
    ++nodes;
    instances += node.instances.size();
    weight += node.Weight();
  }

  uint64_t nodes = 0;
  uint64_t instances = 0;
  uint64_t weight = 0;
};

// The hierarchy of boxes over a model's instances, by which a stream groups them.
struct BoundingTree final : BoundingTreeBase {
  Box3f RootBox() const override { return root.box; }

  BoundingTreeNode root;
};

// Null until the model is prepared, and for a model without instances.
const BoundingTree* FindBoundingTree(const ModelImpl& model);

}  // namespace ZR::Store
