#pragma once

#include <array>
#include <vector>

#include "standin/items.h"
#include "standin/tessellation.h"

namespace ZR::StandIn {

struct MeshFace {
  std::vector<std::array<uint32_t, 3>> triangles;  // Numbers of points, as in the wires.
  std::vector<std::vector<uint32_t>> wires;
  uint32_t style = kNoStyle;
};

// Normals, texture positions and colours are each absent, or given for every point. Without normals
// every triangle gets its own.
struct TriangleMesh {
  std::vector<Vec3d> points;
  std::vector<Vec3d> normals;
  std::vector<Point2> uvs;
  std::vector<std::array<uint8_t, 4>> colours;
  bool coloursHaveAlpha = false;
  std::vector<MeshFace> faces;
};

Tess3D& AddTess3D(const TriangleMesh& mesh);
Tess3DWire& AddTess3DWire(const std::vector<std::vector<Vec3d>>& polylines);

// Items that come with their tessellation.
PolyBrepModel& AddMesh(const TriangleMesh& mesh);
PolyBrepModel& AddTriangle(Vec3d a = {0, 0, 0}, Vec3d b = {1, 0, 0}, Vec3d c = {0, 1, 0});
PolyWire& AddWire(std::vector<std::vector<Vec3d>> polylines);
CurveItem& AddCurveItem(Entity curve);

}  // namespace ZR::StandIn
