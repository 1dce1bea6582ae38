// A stored model-structure tree as ModelTreeReader decodes it.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/matrix4.h"
#include "store/structure/tree_format.h"
#include "zr/store/scene.h"

namespace ZR::Store {

// What an id, a key or an index reads as when its record has none.
inline constexpr uint32_t kAbsentField = 0xFFFFFFFF;

struct ModelTreeHeader {
  uint32_t version = 0;
  TreeFormat::SdkVersion sdkVersion;
  DataKey root;
  bool hasDrawings = false;
  bool hasBrepData = true;
  bool doubleMatrices = false;
  std::string modelName;
  uint32_t fileInfo = 0;
};

// The fields that node and child records have in common.
struct ModelTreeCommonRecord {
  uint32_t id = kAbsentField;
  std::string name;
  bool shown = true;
  bool removed = false;
  std::optional<Matrix4> matrix;
  uint32_t attributesKey = kAbsentField;
  std::string prcId;
  uint32_t cascadedValue = kAbsentField;
  uint32_t entityTypeIndex = kAbsentField;
  std::string globalId;
  std::vector<std::pair<uint64_t, Bytes>> userData;
};

// A reference to an instance.
struct ModelTreeChildRecord : ModelTreeCommonRecord {
  uint32_t model = kAbsentField;
  InstanceKey instance;
  uint32_t bits = 0;
  uint32_t target = kAbsentField;
};

struct ModelTreeViewRecord {
  uint32_t id = kAbsentField;
  std::string name;
  bool annotationView = false;
  bool defaultView = false;
  bool perspective = false;
  std::array<bool, 6> flags{};       // the first holds only for a view that has a camera
  std::optional<ViewCamera> camera;  // only with the first flag
  bool fitCamera = false;            // the camera has no usable extent of its own
  std::vector<InstanceKey> markupInstances;
  std::optional<ModelTreeChildRecord> outline;
  std::vector<uint32_t> shownNodes;
  std::vector<uint32_t> hiddenNodes;
  std::vector<std::pair<uint32_t, Matrix4>> matrices;
  std::vector<std::array<float, 4>> planes;
};

// The instances of one markup.
struct ModelTreeItemGroup {
  uint32_t id = kAbsentField;
  std::string name;
  uint32_t attributesKey = kAbsentField;
  std::vector<ModelTreeChildRecord> children;
  uint32_t markupType = 0;
  uint32_t markupSubtype = 0;
  std::vector<std::array<uint32_t, 2>> links;
};

struct ModelTreeLayer {
  uint32_t index = 0;
  std::string name;
};

struct ModelTreeFilter {
  struct Selection {
    bool flag = false;
    std::vector<uint32_t> members;
  };

  bool fromList = false;
  std::string name;
  bool flag = false;
  Selection layers;
  Selection nodes;
};

struct ModelTreeNodeRecord : ModelTreeCommonRecord {
  // An item in some model.
  struct Location {
    uint32_t model = kAbsentField;
    uint32_t key = kAbsentField;
  };

  std::vector<std::pair<std::string, uint32_t>> entityTypes;
  uint8_t type = 0;
  std::vector<DataKey> childKeys;
  uint32_t sharedNodeKey = kAbsentField;
  Location sharedNodeLocation;
  std::vector<ModelTreeChildRecord> references;
  Location externalPart;
  Location part;
  std::vector<ModelTreeViewRecord> views;
  std::vector<ModelTreeItemGroup> itemGroups;
  double unitScale = 0;
  std::optional<std::array<double, 6>> box;
  std::vector<ModelTreeLayer> layers;
  std::vector<ModelTreeFilter> filters;
};

}  // namespace ZR::Store
