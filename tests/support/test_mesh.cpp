/*
 * Builds small meshes that depend only on their arguments, returns moved copies of them, and
 * presents them as a MeshRecord.
 */
#include "support/test_mesh.h"

#include <random>

namespace ZR::Testing {

TestMesh TestMesh::Triangle() {
  return {.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .record = {.faceElements = {{0, 1, 2}}}};
}

TestMesh TestMesh::Grid(uint32_t side, uint32_t seed) {
  TestMesh mesh;
  // The standard fixes the output of mt19937, so a seed gives the same heights everywhere.
  std::mt19937 random(seed);
  for (uint32_t i = 0; i < side * side; ++i) {
    const auto height = static_cast<uint32_t>(random() % 4);
    mesh.points.push_back(Vec3<uint32_t>{i % side, i / side, height}.As<float>());
    mesh.normals.push_back(Normalized(Vec3<uint32_t>{height, 1, 4}.As<float>()));
  }

  Store::ElementList& faces = mesh.record.faceElements;
  faces.Add();
  // Adding to y instead of subtracting from side keeps a side of 0 from wrapping.
  for (uint32_t y = 0; y + 1 < side; ++y) {
    for (uint32_t x = 0; x + 1 < side; ++x) {
      const uint32_t first = y * side + x;
      // Two triangles per cell: with a side of 3, the first cell gives 0, 1, 4 and 0, 4, 3.
      for (const uint32_t step : {0u, 1u, side + 1, 0u, side + 1, side}) {
        faces.Extend(first + step);  // the point
        faces.Extend(first + step);  // its normal
      }
    }
  }
  return mesh;
}

TestMesh TestMesh::Transformed(const Matrix4& matrix) const {
  TestMesh mesh = *this;
  for (Vec3f& point : mesh.points) point = matrix.TransformPoint(point.As<double>()).As<float>();
  for (Vec3f& normal : mesh.normals) {
    normal = matrix.TransformVector(normal.As<double>()).As<float>();
  }
  return mesh;
}

TestMesh TestMesh::Translated(Vec3d offset) const {
  Matrix4 matrix;
  matrix.SetTranslation(offset);
  return Transformed(matrix);
}

TestMesh::operator Store::MeshRecord() const {
  // The arrays are attached at each conversion, because copying a mesh or growing a vector moves
  // their elements.
  Store::MeshRecord whole = record;
  whole.points = points;
  whole.normals = normals;
  whole.uvs = uvs;
  whole.values = values;
  return whole;
}

}  // namespace ZR::Testing
