// ModelTree::Write: one item of keyed data for each assembly node and each part, and the header.

#include <algorithm>

#include "convert/structure/tree/model_tree.h"
#include "convert/structure/tree/record_encoder.h"
#include "store/structure/tree_format.h"
#include "zr/store/model.h"

namespace ZR {
namespace {

using namespace Store::TreeFormat;
using Store::DataKey;

// A stream sends the upper levels of the tree first, and the parts when it is idle.
constexpr uint32_t kRootPriority = 1000;
constexpr uint32_t kIdlePriority = 0;

// The priority must not wrap around: the highest value means that an item is never sent.
uint32_t PriorityAtDepth(size_t depth) {
  return kRootPriority - static_cast<uint32_t>(std::min<size_t>(depth, kRootPriority));
}

uint8_t TypeByte(const AssemblyNode& node) {
  uint8_t byte = TypeBit::kAssembly;
  if (node.type == AssemblyType::DrawingSheet) byte = TypeBit::kDrawingSheet;
  if (node.type == AssemblyType::DrawingView) byte = TypeBit::kDrawingView;
  if (node.configurationBits.configuration) byte |= TypeBit::kConfiguration;
  if (node.configurationBits.selected) byte |= TypeBit::kSelected;
  return byte;
}

// A record names the items below it by key, so it can only be finished after them; but its own key
// is taken first. The unfinished records lie one after the other in a single buffer, and each is
// cut off the end when it is stored.
class TreeStorer {
 public:
  TreeStorer(const ModelTree& tree, Store::Model& model)
      : tree_(tree), model_(model), encoder_(tree, model, out_) {}

  void Write() { WriteHeader(WriteHierarchy()); }

 private:
  struct OpenNode {
    const AssemblyNode& node;
    DataKey key;
    NodeRecord record;
    size_t nextChild = 0;
  };

  DataKey ReserveItem(uint32_t priority) { return model_.InsertKeyedData(0, nullptr, priority); }

  void StoreItem(DataKey key, size_t start) {
    const ByteSpan bytes = out_.View().subspan(start);
    model_.ReplaceKeyedData(key, ItemSize(bytes), bytes.data());
    out_.Resize(start);
  }

  // Depth first, without recursion.
  DataKey WriteHierarchy() {
    std::vector<OpenNode> path;
    path.push_back(BeginNode(tree_.Root(), ReserveItem(kRootPriority)));
    while (true) {
      OpenNode& open = path.back();
      const std::vector<NodeId>& children = open.node.children;
      if (open.nextChild < children.size()) {
        if (open.nextChild == 0) {
          open.record.Value(NodeFlag::kChildren, static_cast<uint32_t>(children.size()));
        }
        const DataKey key = ReserveItem(PriorityAtDepth(path.size()));
        out_.Append(key);
        path.push_back(BeginNode(children[open.nextChild++], key));
      } else {
        FinishNode(open);
        if (path.size() == 1) return open.key;
        path.pop_back();
      }
    }
  }

  // Writes the fields before the children.
  OpenNode BeginNode(NodeId id, DataKey key) {
    const AssemblyNode& node = *tree_.Find<AssemblyNode>(id);
    NodeRecord record = encoder_.BeginNodeRecord();
    if (id == tree_.Root()) {
      record.List(NodeFlag::kEntityTypes, tree_.EntityTypes(), [this](const auto& entry) {
        out_.AppendTerminated(entry.first);
        out_.Append(entry.second);
      });
    }
    encoder_.WriteNodeCommon(record, id);
    record.Value(NodeFlag::kType, TypeByte(node));
    hasDrawings_ |= node.type != AssemblyType::Assembly;
    return {node, key, record};
  }

  // Writes the fields after the children, and stores the record.
  void FinishNode(OpenNode& open) {
    const AssemblyNode& node = open.node;
    NodeRecord& record = open.record;
    if (node.sharedNode != kNoNode) {
      record.Value(NodeFlag::kSharedNode, WriteSharedNode(node.sharedNode));
    }
    record.List(NodeFlag::kReferences, node.references,
                [this](NodeId id) { encoder_.WriteInstanceRecord(id); });
    if (tree_.Find<PartNode>(node.partNode)) {
      constexpr uint32_t kThisModel = 0;
      record.Value(NodeFlag::kPart, std::array{kThisModel, WritePart(node.partNode).id});
    }
    record.List(NodeFlag::kViews, node.contents->views,
                [this](NodeId id) { encoder_.WriteViewRecord(id); });
    record.List(NodeFlag::kGeometries, node.contents->geometries,
                [this](NodeId id) { encoder_.WriteGeometryRecord(id); });
    if (const auto scale = node.contents->unitScale) record.Value(NodeFlag::kUnitScale, *scale);
    record.List(NodeFlag::kLayers, node.contents->layers,
                [this](const auto& layer) { encoder_.WriteLayerRecord(layer); });
    record.List(NodeFlag::kFilters, node.contents->filters,
                [this](const auto& filter) { encoder_.WriteFilterRecord(filter); });
    record.List(NodeFlag::kBimRelationships, node.contents->bimRelationships,
                [this](const auto& relationship) { encoder_.WriteBimRecord(relationship); });
    StoreItem(open.key, record.Start());
  }

  // A shared node is stored once, and without children.
  DataKey WriteSharedNode(NodeId id) {
    if (const auto known = sharedKeys_.find(id); known != sharedKeys_.end()) return known->second;
    const DataKey key = sharedKeys_[id] = ReserveItem(kIdlePriority);
    OpenNode open = BeginNode(id, key);
    FinishNode(open);
    return key;
  }

  DataKey WritePart(NodeId id) {
    const DataKey key = ReserveItem(kIdlePriority);
    const size_t start = out_.Size();
    encoder_.WritePartRecord(id);
    StoreItem(key, start);
    return key;
  }

  void WriteHeader(DataKey rootKey) {
    out_.Append(HeaderWord::kIsHeader | HeaderWord::kHasFlags);
    out_.Append(kVersion);
    out_.Append(kSdkVersion);
    FlaggedRecord<uint32_t> record(out_, HeaderFlag::kDoubleMatrices);
    out_.Append(rootKey);
    out_.Append(hasDrawings_);
    out_.Append(encoder_.WroteBrepData());
    record.Text(HeaderFlag::kModelName, tree_.ModelName());
    out_.Append(tree_.FileInfo());
    StoreItem(Store::kModelStructureData, 0);
  }

  const ModelTree& tree_;
  Store::Model& model_;
  ByteWriter out_;
  RecordEncoder encoder_;
  std::unordered_map<NodeId, DataKey> sharedKeys_;
  bool hasDrawings_ = false;
};

}  // namespace

bool ModelTree::Write(Store::Model& model) const {
  if (root_ == kNoNode) return false;
  TreeStorer(*this, model).Write();
  return true;
}

}  // namespace ZR
