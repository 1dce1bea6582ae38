// The nodes of a ModelTree. They name each other by id. A large assembly has millions of them, so
// what only few nodes have lies behind a pointer.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/structure/tree/brep_descriptor.h"
#include "convert/structure/tree/node_attribute.h"
#include "convert/structure/tree/tree_values.h"

namespace ZR {

// A value that reads as its default, and takes the room of a pointer, until it is edited.
template <typename T>
class Rare {
 public:
  const T* operator->() const {
    static const T kDefault{};
    return value_ ? value_.get() : &kDefault;
  }

  T& Edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

 private:
  std::unique_ptr<T> value_;
};

enum class NodeClass : uint8_t { Assembly, Part, Item, Instance, View, Geometry };

struct NodeDetails {
  std::string secondName;  // the file that the node came from
  std::string prcId;
  std::string globalId;
  std::optional<uint32_t> entityTypeIndex;
  std::optional<PhysicalProperties> physicalProperties;
  std::optional<AxisRanges> box;
};

struct ModelTreeNode {
  explicit ModelTreeNode(NodeClass ofClass) : nodeClass(ofClass) {}
  virtual ~ModelTreeNode() = default;

  const NodeClass nodeClass;
  bool shown = true;
  bool removed = false;
  uint16_t behaviour = 0;
  uint32_t styleIndex = 0xFFFFFFFF;
  uint32_t cascadedValue = kNoCascadedValue;
  std::string name;
  std::unique_ptr<Store::Matrix3x4> matrix;  // null for the identity
  AttributeList attributes;
  Rare<NodeDetails> details;
};

template <NodeClass Class>
struct NodeOfClass : ModelTreeNode {
  static constexpr NodeClass kClass = Class;
  NodeOfClass() : ModelTreeNode(Class) {}
};

enum class AssemblyType : uint8_t { Assembly, DrawingSheet, DrawingView };

struct AssemblyContents {
  std::string partFileName;  // on a shared node that stands for a part in a file of its own
  std::optional<double> unitScale;
  std::vector<NodeId> views;
  std::vector<NodeId> geometries;
  std::vector<OccurrenceLayer> layers;
  std::vector<OccurrenceFilter> filters;
  std::vector<BimRelationship> bimRelationships;
};

// The root, an occurrence, a set, a sheet, a drawing view, or the node that all occurrences of one
// part share.
struct AssemblyNode final : NodeOfClass<NodeClass::Assembly> {
  AssemblyType type = AssemblyType::Assembly;
  ConfigurationBits configurationBits;
  NodeId sharedNode = kNoNode;
  NodeId partNode = kNoNode;  // on a shared node
  std::vector<NodeId> children;
  std::vector<NodeId> references;
  Rare<AssemblyContents> contents;
};

struct PartNode final : NodeOfClass<NodeClass::Part> {
  std::vector<NodeId> items;
};

// One representation item of a part. Its lists go by face or edge index, up to the highest one
// that has anything.
struct ItemNode final : NodeOfClass<NodeClass::Item> {
  ItemKind kind = ItemKind::Brep;
  std::vector<FaceDescriptor> faceDescriptors;
  std::vector<EdgeDescriptor> edgeDescriptors;
  std::vector<AttributeList> faceAttributes;
  std::vector<AttributeList> edgeAttributes;
};

// A reference to an instance of the model.
struct InstanceNode final : NodeOfClass<NodeClass::Instance> {
  Store::InstanceKey key;
  NodeId target = kNoNode;  // the item that the instance shows
  bool firstFlag = false;
  bool secondFlag = false;
};

struct ViewNode final : NodeOfClass<NodeClass::View> {
  ViewContents contents;
  NodeId outline = kNoNode;
  ViewFlagValues flags{true, true, true, true, true, true};
  bool isDefault = false;
};

// The instances of one markup.
struct GeometryNode final : NodeOfClass<NodeClass::Geometry> {
  std::vector<NodeId> instances;
  MarkupDescription markup;
};

}  // namespace ZR
