#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/structure/tree/tree_nodes.h"

namespace ZR {

namespace Store {
class Model;
}

// The structure of a converted model: its assemblies, parts and items with their names, attributes
// and matrices, and the references that tie them to the model's instances. Nodes are added and
// changed, but never removed, and texts are copied.
//
// An operation that names a node which the tree lacks, or one of the wrong class, changes nothing
// and gives false or kNoNode. So callers can pass kNoNode on without looking at it.
class ModelTree {
 public:
  // --- The tree as a whole ---

  void SetModelName(std::string_view name) { modelName_ = name; }
  void SetFileInfo(uint32_t fileInfo) { fileInfo_ = fileInfo; }
  void SetGlobalGraphics(GlobalGraphics graphics) { globalGraphics_ = std::move(graphics); }

  // Stores the root and all that it leads to as new keyed data, and replaces the model's header
  // item. False, with nothing stored, when there is no root. The store's exceptions pass through.
  bool Write(Store::Model& model) const;

  // --- Making nodes ---

  // Only the newest root counts.
  NodeId CreateRoot();

  // These two are attached to nothing.
  NodeId CreateSharedPartNode();
  NodeId CreatePartNode();

  NodeId AddItem(NodeId part, ItemKind kind);

  // The parent of all the others is an AssemblyNode.
  NodeId AddAssembly(NodeId parent, ConfigurationBits bits = {});
  NodeId AddSheet(NodeId parent);
  NodeId AddDrawingView(NodeId parent);
  NodeId AddItemReference(NodeId parent);

  // Makes an InstanceNode of each entry, and then the GeometryNode that lists them.
  NodeId AddInstances(NodeId parent, std::string_view name, std::span<const InstanceEntry> entries,
                      bool shown, MarkupDescription markup);

  // Makes an InstanceNode of the outline, if there is one, and then the ViewNode.
  NodeId AddView(NodeId parent, std::string_view name, ViewContents contents,
                 std::optional<ViewOutline> outline = {});

  // --- Links ---

  // Each links an occurrence to the node that all occurrences of a part share. That node is made
  // on first use, even when the occurrence is then refused.
  bool SetPart(NodeId occurrence, NodeId part);
  bool SetPartFileName(NodeId occurrence, std::string_view fileName);

  bool SetReferenceKey(NodeId reference, Store::InstanceKey key);
  bool SetReferenceTarget(NodeId reference, NodeId item);

  // --- Properties of any node ---

  bool SetName(NodeId node, std::string_view name);
  bool SetSecondName(NodeId node, std::string_view name);  // of a part: of its shared node too
  bool SetMatrix(NodeId node, const Store::Matrix3x4& matrix);
  bool SetShown(NodeId node, bool shown);
  bool SetFlag2(NodeId node, bool removed);
  bool SetPrcId(NodeId node, std::string_view prcId);
  bool SetGlobalId(NodeId node, std::string_view globalId);
  bool SetEntityType(NodeId node, std::string_view type);  // the type is listed in any case
  bool SetCascadedValue(NodeId node, uint32_t value);      // of a geometry: of its instances too
  bool SetLayerStyle(NodeId node, uint32_t styleIndex, uint16_t behaviour);
  bool SetBoundingBox(NodeId node, const AxisRanges& box);
  bool SetPhysicalProperties(NodeId node, const PhysicalProperties& properties);
  bool AddAttribute(NodeId node, const NodeAttribute& attribute);
  bool AddAttributeNoUnits(NodeId node, std::string_view title, ValueKind kind,
                           std::string_view value);

  // --- Of an AssemblyNode ---

  bool SetUnitScale(NodeId assembly, double scale);
  bool AddLayer(NodeId assembly, uint32_t index, std::string_view name);
  bool AddFilter(NodeId assembly, OccurrenceFilter filter);
  bool AddBimRelationship(NodeId assembly, BimRelationship relationship);

  // --- Of a ViewNode ---

  bool SetViewFlags(NodeId view, const ViewFlagValues& flags);
  bool SetViewDefaultFlag(NodeId view, bool isDefault);

  // --- Of the faces and edges of an ItemNode ---

  // The units are dropped.
  bool AddFaceAttribute(NodeId item, uint32_t face, const NodeAttribute& attribute);
  bool AddEdgeAttribute(NodeId item, uint32_t edge, const NodeAttribute& attribute);

  // A descriptor replaces the one that its index had.
  bool AddFaceDescriptor(NodeId item, uint32_t face, const FaceDescriptor& descriptor);
  bool AddEdgeDescriptor(NodeId item, uint32_t edge, const EdgeDescriptor& descriptor);

  // --- Reading ---

  // The node, if it is of that class; else null.
  template <typename Node = ModelTreeNode>
  const Node* Find(NodeId id) const {
    if (id >= nodes_.size()) return nullptr;
    if constexpr (!std::is_same_v<Node, ModelTreeNode>) {
      if (nodes_[id]->nodeClass != Node::kClass) return nullptr;
    }
    return static_cast<const Node*>(nodes_[id].get());
  }

  NodeId Root() const { return root_; }
  const std::string& ModelName() const { return modelName_; }
  uint32_t FileInfo() const { return fileInfo_; }
  const GlobalGraphics& GetGlobalGraphics() const { return globalGraphics_; }

  // Each type with its index; indices count from 0 in the order of first use.
  using EntityTypeTable = std::map<std::string, uint32_t, std::less<>>;
  const EntityTypeTable& EntityTypes() const { return entityTypes_; }

 private:
  template <typename Node = ModelTreeNode>
  Node* Edit(NodeId id) {
    return const_cast<Node*>(Find<Node>(id));
  }

  // Calls `change` with the node, if Find gives one.
  template <typename Node = ModelTreeNode, typename Change>
  bool Update(NodeId id, Change change);

  template <typename Node>
  std::pair<NodeId, Node&> Create();

  NodeId AddChild(NodeId parent, AssemblyType type, ConfigurationBits bits);
  NodeId CreateInstance(const InstanceEntry& entry, bool shown);
  bool LinkSharedNode(NodeId occurrence, NodeId sharedNode);

  std::vector<std::unique_ptr<ModelTreeNode>> nodes_;  // by id
  NodeId root_ = kNoNode;
  std::unordered_map<NodeId, NodeId> sharedNodeOfPart_;
  std::map<std::string, NodeId, std::less<>> sharedNodeOfFile_;
  EntityTypeTable entityTypes_;
  std::string modelName_;
  uint32_t fileInfo_ = 0;
  GlobalGraphics globalGraphics_;
};

}  // namespace ZR
