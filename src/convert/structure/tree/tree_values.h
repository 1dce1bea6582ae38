// The values that the nodes of a ModelTree are made from.

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/structure/tree/node_id.h"
#include "zr/base/vec3.h"
#include "zr/store/keys.h"
#include "zr/store/scene.h"

namespace ZR {

inline constexpr uint32_t kNoCascadedValue = 0xFFFFFFFF;

// Whether an occurrence is one of several configurations of its parent, and the one in use.
struct ConfigurationBits {
  bool configuration = false;
  bool selected = false;

  friend bool operator==(const ConfigurationBits&, const ConfigurationBits&) = default;
};

enum class ItemKind : uint8_t { Brep = 1, PolyBrep = 2, Wire = 3, PointSet = 4 };

struct PhysicalProperties {
  Vec3d centre{};
  double area = 0;
  double volume = 0;
};

// Minimum and maximum of x, then of y, then of z.
using AxisRanges = std::array<double, 6>;

// One instance of a geometry node.
struct InstanceEntry {
  Store::InstanceKey key{};
  Store::Matrix3x4 matrix = Store::kIdentity3x4;
  bool firstFlag = false;
  bool secondFlag = false;
};

enum class TopologyKind : uint8_t { Edge = 6, CoEdge = 7, Face = 9 };

// A face or an edge that a markup refers to.
struct TopologyLink {
  Store::InstanceKey instance{};  // of the B-rep item
  TopologyKind kind = TopologyKind::Face;
  uint32_t index = 0;
};

// What a geometry node tells about its markup.
struct MarkupDescription {
  uint32_t type = 0;
  uint32_t subtype = 0;
  std::vector<TopologyLink> links{};
};

// What a saved view shows and from where.
struct ViewContents {
  std::optional<Store::ViewCamera> camera{};
  bool annotationView = false;
  std::vector<Store::InstanceKey> markupInstances{};
  std::vector<NodeId> shownNodes{};
  std::vector<NodeId> hiddenNodes{};
  std::vector<uint32_t> filters{};                // each an OccurrenceFilter::index
  std::map<NodeId, Store::Matrix3x4> matrices{};  // of the nodes that the view moves
  std::vector<std::array<double, 4>> planes{};    // a x + b y + c z + d = 0
};

// The instance that frames the annotations of a view.
struct ViewOutline {
  Store::InstanceKey key{};
  bool shown = false;
};

using ViewFlagValues = std::array<bool, 6>;

struct OccurrenceLayer {
  uint32_t index = 0;
  std::string name{};
};

struct OccurrenceFilter {
  bool fromList = false;  // false for the occurrence's own filter
  std::string name{};
  bool filterFlag = false;
  bool layerFlag = false;
  std::vector<uint32_t> layers{};
  bool entityFlag = false;
  std::vector<NodeId> nodes{};
  uint32_t index = 0;  // by which views name the filter
};

enum class BimKind : uint32_t {
  ContainedInSpatialStructure = 0,
  Aggregates = 1,
  VoidsElement = 2,
  FillsElement = 3,
  SpaceBoundary = 4,
  ConnectsPathElements = 5,
};

// An element of a building. For one that has a node, both texts are the node's id in decimal.
struct BimMember {
  std::string first{};
  std::string second{};
  bool isNode = false;
};

struct BimRelationship {
  BimKind kind = BimKind::ContainedInSpatialStructure;
  BimMember relating{};
  std::vector<BimMember> related{};
};

// The host's global graphics tables.
struct GlobalGraphics {
  struct Material {
    std::array<uint32_t, 4> colourIndices{};  // ambient, diffuse, emissive, specular
    std::array<double, 4> alphas{};
    double shininess = 0;
  };

  struct Style {
    double width = 0;
    bool isMaterial = false;
    uint32_t index = 0;  // of a material or a colour
    uint8_t transparency = 0;
  };

  std::vector<double> colours{};  // red, green and blue of each
  std::vector<Material> materials{};
  std::vector<Style> styles{};
};

}  // namespace ZR
