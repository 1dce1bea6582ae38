/*
 * Checks the tree of boxes that holds a model's instances: splitting into octants, clustering,
 * folding small nodes together, and the file and stream forms. Nodes point to entries of an
 * instance table, which therefore has to stay alive and in place as long as the tree is used.
 * Small trees are put together by hand and compared with bytes or counts, while the large ones go
 * through BuildOverAllInstances() and are then searched for lost or repeated instances.
 */
#include "stream/bounding/bounding_tree.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

#include "stream/bounding/tree_builder.h"
#include "stream/bounding/tree_records.h"
#include "support/near.h"
#include "support/packed.h"
#include "support/stream_reader.h"
#include "support/temp_folder.h"
#include "zr/store/file_system.h"

namespace ZR::Store {
namespace {

using Testing::Packed;
using Node = BoundingTreeNode;

constexpr Box3f kUnitBox{{0, 0, 0}, {1, 1, 1}};
constexpr Box3f kRootBox{{0, 0, 0}, {8, 8, 8}};

Box3f CubeAt(Vec3f corner, float side = 1) { return {corner, corner + Vec3f{side, side, side}}; }

// A node without children has depth 0, so a depth of 16 means a chain of 17 nodes.
size_t Depth(const Node& node) {
  size_t depth = 0;
  node.ForEachChild([&](const Node& child) { depth = std::max(depth, Depth(child) + 1); });
  return depth;
}

class BoundingTreeTest : public testing::Test {
 protected:
  // Nodes keep the address of the returned entry, so it must not move when more instances are
  // added.
  const InstanceEntry& Add(const Box3f& box, uint32_t weight = 1) {
    const InstanceKey key = instances_.NextKey();
    return instances_.Load(key, {.key = key, .streamWeight = weight, .box = box});
  }

  Node Leaf(size_t count, uint32_t weightOfEach = 1, const Box3f& box = kUnitBox) {
    Node leaf{.box = box};
    while (leaf.instances.size() < count) leaf.instances.push_back(&Add(box, weightOfEach));
    return leaf;
  }

  static Node ParentOf(Node child) {
    Node parent{.box = kRootBox};
    parent.SplitOctants();
    // Octant 6 is the one at the low corner, from 0 to 4 on each axis, where kUnitBox belongs.
    parent.octants[6] = std::move(child);
    return parent;
  }

  void BuildOverAllInstances(size_t workerCount) {
    // The root's box has to cover all instances first, since Insert() refuses one that sticks out.
    for (auto [key, instance] : instances_) root_.box.Merge(instance.box);
    for (auto [key, instance] : instances_) ASSERT_TRUE(root_.Insert(instance));
    root_.Merge();
    // Works on the tree that the first Merge() has left, so it sees nodes that are already folded
    // together.
    BoundingTreeBuilder::Build(root_, workerCount);
    root_.Merge();
  }

  void ExpectEachInstanceOnceInsideItsNode() const {
    std::map<InstanceKey, int> listed;
    root_.Visit([&](const Node& node, uint64_t) {
      // Starts as the node's own box and gets larger if an instance or a child sticks out, so
      // equality at the end means that the node holds them all.
      Box3f grown = node.box;
      for (const InstanceEntry* instance : node.instances) {
        ++listed[instance->key];
        grown.Merge(instance->box);
      }
      node.ForEachChild([&](const Node& child) { grown.Merge(child.box); });
      EXPECT_EQ(grown, node.box);
    });
    // The size shows whether an instance was lost, and the counts of 1 below show that none is
    // listed twice.
    EXPECT_EQ(listed.size(), instances_.size());
    EXPECT_THAT(listed, testing::Each(testing::Pair(testing::_, 1)));
    // The reader refuses a file with a deeper tree.
    EXPECT_LE(Depth(root_), 16u);
  }

  Bytes FileForm(const BoundingTree& tree) {
    const FileHandle file = FileSystem::Default().NewFile(path_);
    file->OpenForWrite(true, true);
    WriteBoundingTreeFile(tree, *file, nullptr);
    return Testing::ReadFile(path_);
  }

  static Bytes StreamForm(const BoundingTree& tree) {
    ByteWriter out;
    WriteBoundingTreeRecord(tree, out);
    return out.Take();
  }

  std::unique_ptr<BoundingTree> Read(ByteSpan bytes) {
    Testing::WriteFile(path_, bytes);
    const FileHandle file = FileSystem::Default().NewFile(path_);
    file->OpenForRead(false);
    // The keys in the file are looked up in instances_, so the instances have to be there before
    // the tree is read.
    return ReadBoundingTreeFile(*file, instances_);
  }

  // Declared before path_, which is initialized from it.
  Testing::TempFolder folder_;
  const std::string path_ = folder_ / "tree";
  InstanceTable instances_;
  BoundingTree tree_;
  // Refers into tree_, so what a test does to root_ is what FileForm(tree_) writes.
  Node& root_ = tree_.root;
};

TEST_F(BoundingTreeTest, The129thInstanceSplitsANodeAndStraddlersStay) {
  // Cubes well inside each octant, in the order of the octants. One less on each axis gives the
  // octant's own corner, such as {4, 4, 4} for the first.
  const Vec3f octantCorners[] = {{5, 5, 5}, {1, 5, 5}, {1, 1, 5}, {5, 1, 5},
                                 {5, 5, 1}, {1, 5, 1}, {1, 1, 1}, {5, 1, 1}};
  root_.box = kRootBox;
  // Reaches from x 7.5 to 8.5, beyond the root's 8, so it is refused and does not count towards
  // the limit.
  EXPECT_FALSE(root_.Insert(Add(CubeAt({7.5, 0, 0}))));
  // Gives each octant 128 / 8 = 16 instances, but as long as there are no more than 128 they all
  // stay in the root.
  for (size_t i = 0; i < 128; ++i) root_.Insert(Add(CubeAt(octantCorners[i % 8])));
  EXPECT_TRUE(root_.octants.empty());

  // Reaches from x 3.5 to 4.5 across the middle at 4, so it fits into no octant.
  const InstanceEntry& straddler = Add(CubeAt({3.5, 0, 0}));
  EXPECT_TRUE(root_.Insert(straddler));
  EXPECT_THAT(root_.instances, testing::ElementsAre(&straddler));
  ASSERT_EQ(root_.octants.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(root_.octants[i].box, CubeAt(octantCorners[i] - Vec3f{1, 1, 1}, 4));
    EXPECT_EQ(root_.octants[i].instances.size(), 16u);
  }
}

TEST_F(BoundingTreeTest, SplittingStopsAtDepth16AndMergingCollapsesTheChain) {
  root_.box = kRootBox;
  // Points in the same place end up in the same octant at every level, so only the depth limit
  // ends the splitting.
  for (int i = 0; i < 200; ++i) root_.Insert(Add(CubeAt({0, 0, 0}, 0)));
  EXPECT_EQ(Depth(root_), 16u);
  root_.Merge();
  EXPECT_EQ(Depth(root_), 0u);
  EXPECT_EQ(root_.instances.size(), 200u);
  // Each level halves the side, which gives 8 / 2^16 = 8 / 65536 at the bottom. The root takes
  // over the box of that last node.
  EXPECT_EQ(root_.box, CubeAt({0, 0, 0}, 8.0f / 65536));
}

TEST_F(BoundingTreeTest, OnlyFewAndLightInstancesMoveUpToTheParent) {
  // Instances move up if there are fewer than 32 and their total weight is below 256. So 31 x 8 =
  // 248 and 1 x 255 move, while 32 instances and 2 x 128 = 256 stay.
  const struct {
    size_t count;
    uint32_t weightOfEach;
    bool moves;
  } cases[] = {{31, 8, true}, {32, 1, false}, {1, 255, true}, {2, 128, false}};
  for (const auto& [count, weightOfEach, moves] : cases) {
    Node parent = ParentOf(Leaf(count, weightOfEach));
    // An empty parent with a single child is replaced by it whatever the count, as in the chain of
    // 200 above. With an instance of its own the limits decide.
    parent.instances.push_back(&Add(kRootBox));
    parent.Merge();
    EXPECT_EQ(parent.instances.size(), moves ? count + 1 : 1);
    EXPECT_EQ(parent.octants.empty(), moves);
  }
}

TEST_F(BoundingTreeTest, RecordsMatchBytesWrittenByHand) {
  const Box3f far = CubeAt({6, 6, 6});
  const Box3f all{{0, 0, 0}, {7, 7, 7}};
  root_ = ParentOf(Leaf(1, 5));
  root_.clusters.resize(Node::kClusters);
  root_.clusters[4] = ParentOf(Leaf(2, 3, far));

  // The header has the length, the number of nodes and the total weight: 16 + 4 nodes x 44 + 3
  // instances x 32 = 288 bytes, and 5 + 2 x 3 = 11. Empty children are left out and the boxes are
  // fitted to their content, so the root's ends at 7 and not at 8.
  EXPECT_EQ(FileForm(tree_), Packed(111, 288, 4, 11,                           //
                                    79, 0, 0, 1, 1, all,                       //
                                    79, 1, 5, 0, 0, kUnitBox, 1, 5, kUnitBox,  //
                                    79, 0, 0, 1, 0, far,                       //
                                    79, 2, 6, 0, 0, far, 2, 3, far, 3, 3, far));
  // Instances are not listed here, so the length is 16 + 4 x 48 = 208. The 64 bits before each box
  // are the path from the root, four bits for each level from the lowest up, with unused ones set.
  // The leaf is child 0 and ends in F0, the cluster is child 1 and ends in F1, and the cluster's
  // own child 0 ends in 01. Sixteen levels just fit.
  EXPECT_EQ(StreamForm(tree_), Packed(111, 208, 4, 11,                            //
                                      79, 0, 0, 2, 0xFFFFFFFFFFFFFFFF, all,       //
                                      79, 1, 5, 0, 0xFFFFFFFFFFFFFFF0, kUnitBox,  //
                                      79, 0, 0, 1, 0xFFFFFFFFFFFFFFF1, far,       //
                                      79, 2, 6, 0, 0xFFFFFFFFFFFFFF01, far));
  EXPECT_EQ(FileForm(BoundingTree{}), Packed(111, 60, 1, 0, 79, 0, 0, 0, 0, Box3f{}));
}

TEST_F(BoundingTreeTest, OfEqualCoordinatesTheRecordsTakeTheLater) {
  // 0 and -0 compare equal but differ in their bytes, so the written box shows which of the two
  // was taken.
  const Box3f positive{{0, 0, 0}, {0, 0, 0}}, negative{{-0.f, -0.f, -0.f}, {-0.f, -0.f, -0.f}};
  for (const auto& [first, second] : {std::pair{positive, negative}, {negative, positive}}) {
    root_ = Node{.box = kRootBox};
    root_.instances = {&Add(first), &Add(second)};
    // The second round adds two more instances, so the keys differ between rounds and are read
    // from the entries.
    const auto key = [&](size_t i) { return root_.instances[i]->key.id; };
    EXPECT_EQ(FileForm(tree_),
              Packed(111, 124, 1, 2, 79, 2, 2, 0, 0, second, key(0), 1, first, key(1), 1, second));
    EXPECT_EQ(StreamForm(tree_), Packed(111, 64, 1, 2, 79, 2, 2, 0, 0xFFFFFFFFFFFFFFFF, second));
  }
}

TEST_F(BoundingTreeTest, ADamagedFileGivesNoTree) {
  // Gets key 1, the only one that the files below may name.
  Add(kUnitBox);
  // Announces children without adding them. They have to follow directly behind it in the file.
  const auto node = [](uint32_t octants, uint32_t clusters) {
    return Packed(79, 0, 0, octants, clusters, kUnitBox);
  };
  const auto leaf = [](uint32_t count, uint32_t key) {
    return Packed(79, count, 0, 0, 0, kUnitBox, key, 1, kUnitBox);
  };
  const auto times = [](size_t count, const Bytes& bytes) {
    Bytes repeated;
    while (count-- > 0) repeated = Packed(repeated, bytes);
    return repeated;
  };
  // The length includes the 16 bytes of the header. The two numbers after it stay 0, which the
  // reader accepts.
  const auto file = [](const Bytes& body) {
    return Packed(111, static_cast<uint32_t>(16 + body.size()), 0, 0, body);
  };

  // These two lie right at the limits: 16 nodes above a leaf make a depth of 16, and 8 octants
  // with 7 clusters need 15 children.
  EXPECT_TRUE(Read(file(Packed(times(16, node(1, 0)), leaf(1, 1)))));
  EXPECT_TRUE(Read(file(Packed(node(8, 7), times(15, node(0, 0))))));
  // The files with nine octants and eight clusters do hold all the children they announce, so it
  // is the count itself that is refused.
  const std::map<std::string, Bytes> damaged = {
      {"empty", {}},
      {"foreign", Packed(112, 60, 1, 0, node(0, 0))},
      {"length below the header", Packed(111, 8, 1, 0, node(0, 0))},
      {"length beyond the file", Packed(111, 0xFFFFFFF0, 1, 0, node(0, 0))},
      {"no node", file({})},
      {"foreign child", file(Packed(node(1, 0), 80, 0, 0, 0, 0, kUnitBox))},
      {"missing child", file(Packed(node(2, 0), leaf(1, 1)))},
      {"unknown instance in a child", file(Packed(node(0, 1), leaf(1, 2)))},
      {"more instances than bytes", file(leaf(0xFFFFFFFF, 1))},
      {"nine octants", file(Packed(node(9, 0), times(9, node(0, 0))))},
      {"eight clusters", file(Packed(node(0, 8), times(8, node(0, 0))))},
      {"too deep", file(Packed(times(17, node(1, 0)), leaf(1, 1)))},
  };
  for (const auto& [name, bytes] : damaged) EXPECT_FALSE(Read(bytes)) << name;
}

using BoundingTreeThreads = BoundingTreeTest;

TEST_F(BoundingTreeThreads, OnlyCrowdedOrHeavyNodesAreClustered) {
  // A leaf is clustered from 193 instances or a total weight of 1024 on. So 192 x 5 = 960 and 2 x
  // 511 = 1022 stay as they are and 2 x 512 = 1024 does not. A single instance can't be divided,
  // however heavy it is.
  const struct {
    size_t count;
    uint32_t weightOfEach;
    bool clustered;
  } cases[] = {{192, 5, false}, {193, 1, true}, {2, 511, false}, {2, 512, true}, {1, 5000, false}};
  // The outcome must not depend on the number of workers.
  for (const size_t workerCount : {0u, 2u}) {
    for (const auto& [count, weightOfEach, clustered] : cases) {
      Node parent = ParentOf(Leaf(count, weightOfEach));
      BoundingTreeBuilder::Build(parent, workerCount);
      EXPECT_EQ(parent.octants[6].clusters.size(), clustered ? 7u : 0u) << count;
    }
  }
}

TEST_F(BoundingTreeThreads, ListsEachOf20000InstancesOnceAndReadsBackEqual) {
  // The fixed seed lets a failure be repeated with the same standard library.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(0, 1000);
  for (uint32_t i = 0; i < 20000; ++i) {
    // Every tenth cube has a side of 90, so that many straddle the borders of octants and stay in
    // inner nodes.
    Add(CubeAt({place(random), place(random), place(random)}, i % 10 == 0 ? 90 : 2), 1 + i % 7);
  }
  BuildOverAllInstances(3);
  ExpectEachInstanceOnceInsideItsNode();
  root_.Visit([](const Node& node, uint64_t) {
    // A node from 193 instances on must have been divided, in line with the limit for clustering.
    EXPECT_TRUE(node.instances.size() < 193 || !node.clusters.empty() || !node.octants.empty());
  });
  EXPECT_FALSE(root_.clusters.empty());

  const Bytes file = FileForm(tree_);
  const Bytes stream = StreamForm(tree_);
  EXPECT_NO_THROW(Testing::StreamReader().Feed(Packed(78, 1, stream)));
  // Clears the boxes and weights that the old tree's nodes point to, which is why both forms are
  // taken before. Equal bytes below then show that the file alone brings those values back.
  for (auto [key, instance] : instances_) instance = {.key = key};
  const std::unique_ptr<BoundingTree> read = Read(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(FileForm(*read), file);
  EXPECT_EQ(StreamForm(*read), stream);
}

// Boxes that no clustering can tell apart, or whose costs are no numbers.
class DegenerateTreeThreads : public BoundingTreeTest,
                              public testing::WithParamInterface<std::pair<Box3f, int>> {};

TEST_P(DegenerateTreeThreads, EndsAndLosesNoInstance) {
  const auto& [box, count] = GetParam();
  for (int i = 0; i < count; ++i) Add(box);
  // With equal boxes there is nothing to choose a division by, so the build must still come to an
  // end.
  BuildOverAllInstances(1);
  ExpectEachInstanceOnceInsideItsNode();
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Points and lines have no area. Sides of 3e38 still fit into a float, but their product overflows
// to infinity, and infinity times zero or minus infinity is not a number, so comparisons with it
// are false.
INSTANTIATE_TEST_SUITE_P(Identical, DegenerateTreeThreads,
                         testing::Values(std::pair{kUnitBox, 20000},
                                         std::pair{CubeAt({3, 3, 3}, 0), 20000},
                                         std::pair{Box3f{{0, 0, 0}, {5, 0, 0}}, 300},
                                         std::pair{CubeAt({-1e38f, -1e38f, -1e38f}, 3e38f), 300},
                                         std::pair{CubeAt({0, 0, 0}, kInfinity), 300}));

}  // namespace
}  // namespace ZR::Store
