// The sections of those inputs that have several, for the fuzzers and for the maker of their seeds.

#pragma once

#include <cstdint>

#include "zr/base/vec3.h"
#include "zr/store/stream_queries.h"

namespace ZR::Fuzz {

// model: this, then the files in the order of kModelFileNames. An empty one is left out.
struct ModelSettings {
  uint32_t readOnly = 0;
  uint32_t controlFlags = 0;
  uint32_t queryFlags = Store::QueryFlags::kTestTriangles | Store::QueryFlags::kTestLines |
                        Store::QueryFlags::kTestPoints;
  uint32_t requestedKey = 0;  // Asked for as an entity of each kind.
  uint32_t limitMiB = 1;
};

// The model that is fuzzed lies beside a sound one, which it may include.
inline constexpr const char* kFuzzedModelName = "model";
inline constexpr const char* kNeighbourModelName = "neighbour";

// face: this, then the face's sizes, the indices, the colours, the wire sizes and the wire indices.
struct FaceSettings {
  uint16_t usedGroups = 0;
  uint8_t coloursHaveAlpha = 0;
  uint8_t coordinateCount = 0;
  uint8_t normalCoordinateCount = 0;
  uint8_t textureCoordinateCount = 0;
  uint16_t reserved = 0;
  uint32_t dataStart = 0;
  uint32_t wireStart = 0;
  uint32_t textureSetCount = 0;
};

// markup: the codes, then the coordinates.

// triangulator: this, then the loops as a signed byte for each number, then the points.
struct PolygonSettings {
  Vec3f normalHint{};
  // The points are GridPoints, not Vec3f. Floats seldom make edges touch or overlap by chance.
  uint32_t onGrid = 0;
};

struct GridPoint {
  int8_t x = 0;
  int8_t y = 0;
};

}  // namespace ZR::Fuzz
