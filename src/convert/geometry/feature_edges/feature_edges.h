#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/entity.h"
#include "zr/store/mesh.h"

namespace ZR {

struct FeatureEdgeOptions {
  // Whether the mesh builder extracts feature edges at all.
  bool enabled = false;
  // Drops the mesh's own line elements first.
  bool clearLines = false;
  // In degrees. An edge whose two triangles meet at more than this is a feature edge. At 0 every
  // edge is one, and at 180 none is.
  double creaseAngle = 50;
  // In degrees: the largest bend between consecutive edges of one polyline.
  double chainAngle = 40;
  // Makes an edge with only one triangle in its face element a feature edge too.
  bool boundaryEdges = true;
  // Splits each face element into the regions that its feature edges bound.
  bool regroupFaces = true;
  // With `regroupFaces`, fills `FeatureEdgeResult::faceMap`.
  bool keepFaceMap = true;
  // Fills `FeatureEdgeResult::elementLines`.
  bool lineOutput = false;
};

enum class LineKind : uint32_t { Straight = 0, Curved = 1 };

// One polyline of feature edges.
struct LineMeasure {
  uint32_t lineElement = 0;  // its position among the mesh's line elements
  LineKind kind = LineKind::Straight;
  float length = 0;

  friend bool operator==(const LineMeasure&, const LineMeasure&) = default;
};

using ElementLines = std::vector<LineMeasure>;

// The feature edges that were measured, by representation item: for each face record of the item's
// tessellation, the polylines found in it.
using ExtractorResults = std::unordered_map<Entity, std::vector<ElementLines>>;

struct FeatureEdgeResult {
  // For each face element that the mesh has now, the one that it came from.
  std::vector<uint32_t> faceMap;
  // For each face element that the mesh had before, the polylines found in it.
  std::vector<ElementLines> elementLines;
};

// Finds the feature edges of a finished face mesh, chains them into polylines and appends those to
// its line elements, classified as edges. With `regroupFaces`, the first region of a face element
// stays in its place and the others follow after all the elements, with the same element byte.
//
// The caller checks `enabled`, calls this just before it inserts the mesh, renumbers the face
// material runs through `faceMap`, and keeps `elementLines` with the item that the mesh belongs to.
// A mesh with a face corner that names no point is not worked on; the model will refuse it.
FeatureEdgeResult ExtractFeatureEdges(const FeatureEdgeOptions& options, Store::MeshRecord& mesh);

}  // namespace ZR
