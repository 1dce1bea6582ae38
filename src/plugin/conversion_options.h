#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zr/store/file_system.h"
#include "zr/store/material.h"

namespace ZR {

// The settings of one conversion. The defaults are the driver's; a host sets only `exactBrep`.
struct ConversionOptions {
  // Geometry.
  bool exactBrep = false;
  bool physicalProperties = true;
  bool convertMarkups = true;
  bool levelsOfDetail = false;
  bool clearLines = false;
  int32_t normalsMode = kNormalsByFileFormat;

  static constexpr int32_t kNormalsByFileFormat = -1;
  static constexpr int32_t kDropNormals = 1;  // any other value keeps them

  // Feature edges. The angles are in degrees.
  bool featureEdges = false;
  bool boundaryEdges = true;
  bool regroupFaces = true;
  double creaseAngle = 50;
  double chainAngle = 40;

  // Appearance.
  bool lineMaterials = false;  // lines are black instead of having their faces' material
  bool overrideDefaultColour = true;
  Store::Rgba defaultColour = {0, 0, 0, 1};

  // The model-structure tree.
  bool writeModelTree = true;
  bool treeAttributes = true;
  bool treeAttributeTexts = true;
  bool treeGlobalGraphics = true;
  bool treeMatrices = true;
  bool treeViews = true;
  std::string treeExportMode = "None";
  bool addHostIds = false;

  // The store.
  uint32_t prepareMode = 1;  // of Model::PrepareStream
  bool forwardMessages = false;
  std::string workspace;
  Store::FileSystem* fileSystem = nullptr;  // borrowed; null for the default one

  // A bundle beside the temporary folder.
  bool writeZrz = false;
  bool zrzStreamLayout = false;
  bool deleteConflictingZrz = true;
  std::optional<bool> zrzMeshPayload;  // follows zrzStreamLayout when not set
};

}  // namespace ZR
