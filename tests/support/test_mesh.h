#pragma once

#include <cstdint>
#include <vector>

#include "base/matrix4.h"
#include "zr/store/mesh.h"

namespace ZR::Testing {

// A mesh that owns its arrays. It can be passed wherever a MeshRecord is taken.
struct TestMesh {
  std::vector<Vec3f> points{};
  std::vector<Vec3f> normals{};
  std::vector<Store::TexCoord> uvs{};
  std::vector<uint32_t> values{};
  // All but the four arrays above.
  Store::MeshRecord record{};

  // (0, 0, 0), (1, 0, 0), (0, 1, 0) as one face element, without normals.
  static TestMesh Triangle();

  // One face element over `side` x `side` points at x, y = 0, 1, 2 ..., with a normal for each. The
  // heights are whole numbers from 0 to 3 and depend on the seed, so a translation by whole numbers
  // is exact. From a side of 6 on, copies of it are shared.
  static TestMesh Grid(uint32_t side, uint32_t seed = 1);

  // Only for a rotation and a translation are the normals right.
  TestMesh Transformed(const Matrix4& matrix) const;
  TestMesh Translated(Vec3d offset) const;

  // The record points into this mesh.
  operator Store::MeshRecord() const;
};

}  // namespace ZR::Testing
