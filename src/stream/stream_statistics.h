#pragma once

#include <cstdint>

namespace ZR::Store {

// What the request in hand has sent, for its log line.
struct RequestCounts {
  uint32_t instances = 0;
  uint32_t keyedData = 0;
  uint32_t groups = 0;
  uint32_t materials = 0;
  uint32_t linePatterns = 0;
  uint32_t matrices = 0;
  uint32_t materialMaps = 0;
  uint32_t meshes = 0;
  uint32_t meshLevels = 0;  // Meshes whose data have begun to go out.
  uint32_t knownImages = 0;
  uint32_t images = 0;
  uint32_t clipRegions = 0;
  uint32_t polyPolygons = 0;
  uint32_t viewUpdateMilliseconds = 0;
};

// The figures of the line that is logged after each request. Nothing else depends on them.
struct StreamStatistics {
  RequestCounts request;
  uint64_t instancesLeft = 0;
  uint64_t keyedDataLeft = 0;
  uint64_t bytesWritten = 0;
  uint64_t previewBytes = 0;
  uint64_t liveQueries = 0;
  uint64_t queryResults = 0;  // Since the last line.
};

}  // namespace ZR::Store
