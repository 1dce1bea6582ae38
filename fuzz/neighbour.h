#pragma once

#include <string>

#include "zr/store/cache.h"

namespace ZR::Fuzz {

// A prepared model of one triangle, for another to include.
inline Store::Model CreateNeighbour(Store::Cache& cache, const std::string& directory) {
  Store::Model model = cache.CreateModel(directory);
  const Vec3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  model.InsertInstance({.mesh = model.InsertMesh({.points = points, .faceElements = {{0, 1, 2}}})});
  model.PrepareStream(/*mode=*/0);
  return model;
}

}  // namespace ZR::Fuzz
