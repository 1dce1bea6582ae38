/*
 * Turns a bounding tree into bytes in two forms, and the file form back into a tree. Both writers
 * go depth first: they append a node's record as a draft, put the children that are not empty
 * behind it, and then overwrite the draft, because the child counts and the box are known only by
 * then. HeaderOf measures the same nodes beforehand through Visit, so Visit and the writers must
 * skip the same children. The parser relies on the order in which the file writer puts items,
 * octants and clusters.
 */
#include "stream/bounding/tree_records.h"

#include "base/byte_reader.h"
#include "store/files/file_errors.h"
#include "store/records/records.h"
#include "stream/geometry.h"

namespace ZR::Store {
namespace {

// Follows a BoundingNodeFileHeader, once for each instance.
struct BoundingFileItem {
  InstanceKey key{};
  uint32_t weight = 0;
  Box3f box{};
};
static_assert(sizeof(BoundingFileItem) == 32);

// A node in a stream. Its children follow.
struct BoundingNodeRecord {
  RecordCode code = RecordCode::BoundingNode;
  uint32_t instanceCount = 0;
  uint32_t weight = 0;
  uint32_t childCount = 0;
  uint64_t path = kRootNodePath;
  Box3f box{};
};
static_assert(sizeof(BoundingNodeRecord) == 48);

// Either form of a node's record, as far as the node's own instances fill it.
template <typename Record>
Record OwnRecord(const BoundingTreeNode& node) {
  // The box grows from the instances' boxes, not from node.box; the writers then widen it by what
  // their children return.
  Record record{.instanceCount = static_cast<uint32_t>(node.instances.size()),
                .weight = static_cast<uint32_t>(node.Weight())};
  for (const InstanceEntry* instance : node.instances) UniteBox(record.box, instance->box);
  return record;
}

// The two node writers return the box that they wrote.
Box3f WriteBoundingNode(const BoundingTreeNode& node, uint64_t path, size_t depth,
                        ByteWriter& out) {
  // An offset still holds when the buffer grows under the children's records.
  const size_t start = out.Size();
  auto record = OwnRecord<BoundingNodeRecord>(node);
  record.path = path;
  out.Append(record);
  node.ForEachChild([&](const BoundingTreeNode& child) {
    // The count so far serves as the child's number, as in Visit. The root's third child that is
    // not empty gets number 2 and path 0xFFFFFFFFFFFFFFF2, and its own first child gets
    // 0xFFFFFFFFFFFFFF02. Eight octants and seven clusters reach 14 at most, so 15 stays free to
    // mark an unused level.
    const uint64_t childPath = ChildNodePath(path, depth, record.childCount++);
    UniteBox(record.box, WriteBoundingNode(child, childPath, depth + 1, out));
  });
  out.Overwrite(start, record);
  return record.box;
}

Box3f WriteBoundingNodeFile(const BoundingTreeNode& node, ByteWriter& out) {
  const size_t start = out.Size();
  auto record = OwnRecord<BoundingNodeFileHeader>(node);
  out.Append(record);
  for (const InstanceEntry* instance : node.instances) {
    out.Append(BoundingFileItem{instance->key, instance->streamWeight, instance->box});
  }
  const auto writeChildren = [&](const std::vector<BoundingTreeNode>& children, uint32_t& count) {
    for (const BoundingTreeNode& child : children) {
      if (child.IsEmpty()) continue;
      UniteBox(record.box, WriteBoundingNodeFile(child, out));
      ++count;
    }
  };
  // The parser tells octants from clusters by these two counts and this order alone.
  writeChildren(node.octants, record.octantCount);
  writeChildren(node.clusters, record.clusterCount);
  out.Overwrite(start, record);
  return record.box;
}

BoundingTreeHeader HeaderOf(const BoundingTree& tree, size_t nodeSize, size_t itemSize) {
  CountVisitor count;
  // Passed as an lvalue, the visitor is shared by the whole recursion, so the sums end up in
  // `count`.
  tree.root.Visit(count);
  return {.length = static_cast<uint32_t>(sizeof(BoundingTreeHeader) + count.nodes * nodeSize +
                                          count.instances * itemSize),
          .nodeCount = static_cast<uint32_t>(count.nodes),
          .weight = static_cast<uint32_t>(count.weight)};
}

bool ParseBoundingTree(ByteReader& in, InstanceTable& instances, size_t depth,
                       BoundingTreeNode& node) {
  // The depth limit also bounds the recursion on a damaged file: depth 16 is still read, 17 is
  // refused.
  if (depth > BoundingTreeNode::kMaxDepth || !in.Has<BoundingNodeFileHeader>()) return false;
  const auto record = in.Read<BoundingNodeFileHeader>();
  if (record.code != RecordCode::BoundingNode) return false;
  // Checked before the reserve below, so that a damaged count cannot ask for a huge allocation.
  if (!in.Has<BoundingFileItem>(record.instanceCount)) return false;

  node.box = record.box;
  node.instances.reserve(record.instanceCount);
  for (uint32_t i = 0; i < record.instanceCount; ++i) {
    const auto item = in.Read<BoundingFileItem>();
    InstanceEntry* instance = instances.Find(item.key);
    if (instance == nullptr) return false;
    instance->streamWeight = item.weight;
    instance->box = item.box;
    // The node points into the table, so the entries must stay in place for as long as the tree is
    // used.
    node.instances.push_back(instance);
  }

  // Children come back in the first slots. Their paths count no empty ones, and so stay the same.
  const auto parseChildren = [&](uint32_t count, size_t slots,
                                 std::vector<BoundingTreeNode>& children) {
    if (count > slots) return false;
    // Keeps a list either empty or at full size: with three octants, slots 0 to 2 are filled and 3
    // to 7 stay empty.
    if (count > 0) children.resize(slots);
    for (uint32_t i = 0; i < count; ++i) {
      if (!ParseBoundingTree(in, instances, depth + 1, children[i])) return false;
    }
    return true;
  };
  return parseChildren(record.octantCount, BoundingTreeNode::kOctants, node.octants) &&
         parseChildren(record.clusterCount, BoundingTreeNode::kClusters, node.clusters);
}

}  // namespace

void WriteBoundingTreeRecord(const BoundingTree& tree, ByteWriter& out) {
  // The item size is 0 because stream nodes do not list their instances: three nodes add 3 * 48 =
  // 144 bytes to the header's own size.
  out.Append(HeaderOf(tree, sizeof(BoundingNodeRecord), 0));
  WriteBoundingNode(tree.root, kRootNodePath, 0, out);
}

void WriteBoundingTreeFile(const BoundingTree& tree, File& file, MessageSink* sink) {
  const BoundingTreeHeader header =
      HeaderOf(tree, sizeof(BoundingNodeFileHeader), sizeof(BoundingFileItem));
  ByteWriter out;
  out.Reserve(header.length);
  out.Append(header);
  WriteBoundingNodeFile(tree.root, out);
  WriteOrThrow(file, out.View(), sink);
}

std::unique_ptr<BoundingTree> ReadBoundingTreeFile(File& file, InstanceTable& instances) {
  BoundingTreeHeader header;
  if (file.Seek(0, SeekOrigin::Begin) != 0) return nullptr;
  if (file.Read(&header, sizeof(header)) != sizeof(header)) return nullptr;
  if (header.code != RecordCode::BoundingTree) return nullptr;
  // The length includes the header. The lower bound keeps the subtraction below from wrapping, and
  // the upper one limits the buffer to what the file can hold.
  if (header.length < sizeof(header) || header.length > file.Size()) return nullptr;

  Bytes body(header.length - sizeof(header));
  if (file.Read(body.data(), body.size()) != body.size()) return nullptr;
  ByteReader in(body);
  auto tree = std::make_unique<BoundingTree>();
  if (!ParseBoundingTree(in, instances, 0, tree->root)) return nullptr;
  return tree;
}

}  // namespace ZR::Store
