#pragma once

#include <cstdint>

#include "host/entity.h"

namespace ZR {

// For which nodes the host is asked to compute a box that it does not have.
enum class TreeExportMode : uint32_t { None = 0, All = 1, Leaves = 2 };

// What a ModelTreeWriter puts into the tree.
struct TreeWriterSettings {
  bool globalGraphics = true;
  bool matrices = true;
  bool attributes = true;      // the host's attributes, and "persistentId"
  bool attributeTexts = true;  // an attribute's title and its entry's are joined into one
  bool exactGeometry = false;
  bool markupViews = true;
  bool clearLines = false;  // edges get neither attributes nor descriptors
  bool ifc = false;         // attributes bring entity types and GlobalIds
  TreeExportMode exportMode = TreeExportMode::None;
  Entity prcWriteHelper{};  // without it nodes get no PRC ids
};

}  // namespace ZR
