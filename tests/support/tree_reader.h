// A strict reader of the model-structure tree in a model's keyed data. It shares nothing with the
// code under test, constants included, so that a change of the format on one side is noticed.

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZR::Testing {

using TreeMatrix = std::array<double, 12>;  // Three axis columns, then the translation.
using TreeVector = std::array<float, 3>;

inline constexpr TreeMatrix kTreeIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

struct TreeUnit {
  uint32_t kind = 0;
  int32_t power = 0;
  double factor = 0;

  bool operator==(const TreeUnit&) const = default;
};

struct TreeAttribute {
  std::string title;
  std::string entryTitle;
  uint8_t valueKind = 0;
  std::string value;
  std::vector<TreeUnit> units;
};

using TreeAttributes = std::vector<TreeAttribute>;

// The first attribute with that title, or null.
const TreeAttribute* FindAttribute(const TreeAttributes& attributes, std::string_view title);

// Each attribute as "title=value", or "title|entry title=value", for comparing whole lists.
std::vector<std::string> AttributeTexts(const TreeAttributes& attributes);

// What assembly, part, item and instance records have in common.
struct TreeNode {
  uint32_t id = 0;
  std::string name;
  bool shown = true;
  bool removed = false;
  TreeMatrix matrix = kTreeIdentity;
  TreeAttributes attributes;
  std::optional<uint32_t> attributesKey;
  std::string prcId;
  std::optional<uint32_t> cascadedValue;
  std::optional<std::string> entityType;  // Looked up in the root's table.
  std::string globalId;
};

struct TreeInstance : TreeNode {
  uint32_t instanceKey = 0;
  uint32_t bits = 0;
  std::optional<uint32_t> target;  // The id of an item.
};

// The exact geometry of a face or an edge: its type code and its numbers in stored order. A face
// without any is {6, {}}, an edge {6, {0}}.
struct TreeDescriptor {
  uint8_t code = 0;
  std::vector<float> values;

  bool operator==(const TreeDescriptor&) const = default;
};

struct TreePhysicalProperties {
  double area = 0;
  double volume = 0;
  std::array<double, 3> centre{};
};

struct TreeItem : TreeNode {
  uint8_t kind = 0;
  std::vector<TreeDescriptor> faces;
  std::vector<TreeDescriptor> edges;
  std::optional<TreePhysicalProperties> physicalProperties;
  // By face or edge index. The filler of an index without attributes reads as an empty list.
  std::vector<TreeAttributes> faceAttributes;
  std::vector<TreeAttributes> edgeAttributes;
};

struct TreePart : TreeNode {
  uint32_t dataKey = 0;
  std::vector<TreeItem> items;
};

struct TreeCamera {
  bool perspective = false;
  TreeVector position{};
  TreeVector target{};
  TreeVector up{};
  float width = 0;
  float height = 0;
};

struct TreeView {
  uint32_t id = 0;
  std::string name;
  std::optional<TreeCamera> camera;
  std::vector<uint32_t> markupInstances;  // Instance keys.
  std::optional<TreeInstance> outline;
  std::vector<uint32_t> shownNodes;
  std::vector<uint32_t> hiddenNodes;
  std::vector<uint32_t> filters;
  std::map<uint32_t, TreeMatrix> matrices;
  std::vector<std::array<float, 4>> planes;
  bool annotationView = false;
  bool defaultView = false;
  std::array<bool, 6> flags{};
};

struct TreeLink {
  uint32_t instanceKey = 0;
  uint8_t topologyKind = 0;
  uint32_t index = 0;

  bool operator==(const TreeLink&) const = default;
};

struct TreeGeometry {
  uint32_t id = 0;
  std::string name;
  std::string prcId;
  bool shown = true;
  TreeAttributes attributes;
  std::optional<uint32_t> attributesKey;
  std::vector<TreeInstance> instances;
  uint32_t markupType = 0;
  uint32_t markupSubtype = 0;
  std::vector<TreeLink> links;
};

struct TreeLayer {
  uint32_t index = 0;
  std::string name;

  bool operator==(const TreeLayer&) const = default;
};

struct TreeFilter {
  bool fromList = false;
  uint32_t index = 0;
  std::string name;
  bool filterFlag = false;
  bool layerFlag = false;
  std::vector<uint32_t> layers;
  bool entityFlag = false;
  std::vector<uint32_t> nodes;

  bool operator==(const TreeFilter&) const = default;
};

struct TreeBimMember {
  std::string first;
  std::string second;
  bool isNode = false;

  bool operator==(const TreeBimMember&) const = default;
};

struct TreeBimRelationship {
  uint32_t kind = 0;
  TreeBimMember relating;
  std::vector<TreeBimMember> related;

  bool operator==(const TreeBimRelationship&) const = default;
};

struct TreeAssembly : TreeNode {
  uint32_t dataKey = 0;
  uint8_t type = 0;
  std::vector<TreeAssembly> children;
  std::shared_ptr<const TreeAssembly> shared;  // One object for all occurrences of a part.
  std::vector<TreeInstance> references;
  std::optional<TreePart> part;  // On shared nodes.
  std::vector<TreeView> views;
  std::vector<TreeGeometry> geometries;
  std::optional<double> unitScale;
  std::vector<TreeLayer> layers;
  std::vector<TreeFilter> filters;
  std::vector<TreeBimRelationship> bimRelationships;

  // The part behind the shared node. Throws when there is none.
  const TreePart& Part() const;

  // This node and all below it, parents first; shared nodes are not among them.
  std::vector<const TreeAssembly*> Flatten() const;

  // The first node of Flatten() with that name or id. Throws when there is none.
  const TreeAssembly& Named(std::string_view wanted) const;
  const TreeAssembly& WithId(uint32_t wanted) const;
};

// What one use of a subassembly holds, a line for each node and each reference, parents first:
// names, types, visibility, matrices, layers, attributes, parts and the targets of references, but
// no node ids and no instance keys. Every use of a subassembly has the same lines.
std::vector<std::string> DescribeUse(const TreeAssembly& use);

struct DecodedTree {
  std::string modelName;
  uint32_t fileInfo = 0;
  bool hasDrawings = false;
  bool hasBrepData = false;
  std::vector<std::string> entityTypes;  // By index.
  TreeAssembly root;
};

// The bytes of each keyed-data item, by key.
using KeyedDataItems = std::map<uint32_t, std::vector<uint8_t>>;

// Decodes the tree whose header is item 1. Throws std::runtime_error at anything that a correct
// writer does not produce: a missing item or one used twice, bytes missing or left over, an unknown
// flag, an announced field that is empty, an id used twice, a target that is no item, an instance
// that two item references share, or header bytes that contradict the nodes.
DecodedTree ReadTree(const KeyedDataItems& items);

}  // namespace ZR::Testing
