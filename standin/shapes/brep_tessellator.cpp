/*
 * Turns the faces of a brep into a single mesh of points, normals, triangles and boundary wires.
 * AppendFace lays a grid over a curved surface and a fan over the first loop of any other face.
 * The helpers write to the last entry of `mesh.faces` and take indices from the current point
 * count, so the face must be pushed first and points may only be added at the end. Scaling follows
 * once all faces are done.
 */
#include "standin/shapes/brep_tessellator.h"

#include <algorithm>
#include <numeric>

#include "standin/topology.h"

namespace ZR::StandIn {
namespace {

uint32_t SegmentCount(const TessellationParameters& parameters) {
  switch (parameters.level) {
    case TessellationLevel::Medium: return 16;
    case TessellationLevel::Low: return 8;
    case TessellationLevel::Custom: return 4;
  }
  // Reached by a value outside the enumerators, which a cast from an integer can produce.
  throw Refusal("an unknown tessellation level");
}

Vec3d PointOf(Entity vertex) {
  // The first point stands for the whole vertex; at() throws if there is none.
  if (const auto* multiple = Find<MultipleVertex>(vertex)) return multiple->points.at(0);
  return Get<UniqueVertex>(vertex).point;
}

std::vector<Vec3d> SampleCoEdge(const CoEdge& coEdge, const TessellationParameters& parameters) {
  const Edge& edge = Get<Edge>(coEdge.edge);
  const Curve* curve = Find<Curve>(edge.curve);
  // The edge's own interval takes precedence over the curve's. An edge without a curve becomes a
  // straight segment between its vertices.
  std::vector<Vec3d> points =
      curve != nullptr ? SampleCurve(*curve, edge.interval.value_or(curve->interval), parameters)
                       : std::vector{PointOf(edge.startVertex), PointOf(edge.endVertex)};
  if (coEdge.reversed) std::ranges::reverse(points);
  return points;
}

uint32_t PointCount(const TriangleMesh& mesh) { return static_cast<uint32_t>(mesh.points.size()); }

// Adds the loop's points, each once, and a wire through them for each coedge.
void AppendLoop(const Loop& loop, const TessellationParameters& parameters, TriangleMesh& mesh) {
  // Without this, wires.back() below would change a wire of an earlier loop, or access an empty
  // list.
  if (loop.coEdges.empty()) return;
  const uint32_t first = PointCount(mesh);
  auto& wires = mesh.faces.back().wires;
  for (Entity coEdge : loop.coEdges) {
    const std::vector<Vec3d> points = SampleCoEdge(Get<CoEdge>(coEdge), parameters);
    auto& wire = wires.emplace_back(points.size());
    std::iota(wire.begin(), wire.end(), PointCount(mesh));
    // The last point is left out because the next coedge starts there, yet the wire already counts
    // it. Four straight edges from index 0 add 4 points and the wires {0,1}, {1,2}, {2,3}, {3,4}.
    mesh.points.insert(mesh.points.end(), points.begin(), points.end() - 1);
  }
  // No coedge follows the last one, so its end is turned back to the loop's start: {3,4} becomes
  // {3,0}.
  wires.back().back() = first;
}

// Covers the convex polygon of the points from `first` on, and gives its normal.
Vec3d AppendFan(uint32_t first, TriangleMesh& mesh) {
  Vec3d normal;
  // Four points from 0 on give {0,1,2} and {0,2,3}. The polygon must be the last thing in the
  // mesh, as the fan runs to its end. Larger triangles weigh more in the sum, and collinear points
  // add nothing to it.
  for (uint32_t i = first + 1; i + 1 < PointCount(mesh); ++i) {
    mesh.faces.back().triangles.push_back({first, i, i + 1});
    const Vec3d apex = mesh.points[first];
    normal += CrossProduct(mesh.points[i] - apex, mesh.points[i + 1] - apex);
  }
  return Normalized(normal);
}

// At a pole there is no normal, so it is taken a little way inside the domain.
Vec3d NormalAt(const Face& face, const Surface& surface, double s, double t) {
  constexpr double kStep = 1e-5;
  const auto at = [&](double u, double v) { return surface.PointAt(face.u.At(u), face.v.At(v)); };
  // Leaves room for a step to both sides within the domain: s = 0 becomes 1e-5, and the samples
  // lie at 0 and 2e-5.
  s = std::clamp(s, kStep, 1 - kStep);
  t = std::clamp(t, kStep, 1 - kStep);
  const Vec3d normal = Normalized(
      CrossProduct(at(s + kStep, t) - at(s - kStep, t), at(s, t + kStep) - at(s, t - kStep)));
  return face.reversed ? -normal : normal;
}

void AppendGrid(const Face& face, const Surface& surface, uint32_t segments, TriangleMesh& mesh) {
  const uint32_t first = PointCount(mesh);
  // A row has one point more than it has cells: 16 segments make 17 x 17 = 289 points and 512
  // triangles.
  const uint32_t row = segments + 1;
  for (uint32_t y = 0; y < row; ++y) {
    for (uint32_t x = 0; x < row; ++x) {
      const double s = static_cast<double>(x) / segments;
      const double t = static_cast<double>(y) / segments;
      mesh.points.push_back(surface.PointAt(face.u.At(s), face.v.At(t)));
      mesh.normals.push_back(NormalAt(face, surface, s, t));
    }
  }

  auto& triangles = mesh.faces.back().triangles;
  for (uint32_t cell = 0; cell < segments * segments; ++cell) {
    // With 4 segments and `first` 0, cell 5 is the second of the second row: 5 / 4 * 5 + 5 % 4 =
    // 6, giving {6,7,12} and {6,12,11}.
    const uint32_t corner = first + cell / segments * row + cell % segments;
    triangles.push_back({corner, corner + 1, corner + row + 1});
    triangles.push_back({corner, corner + row + 1, corner + row});
  }
  if (!face.reversed) return;
  // NormalAt has already flipped the normals; swapping two corners makes the winding agree with
  // them.
  for (auto& triangle : triangles) std::swap(triangle[1], triangle[2]);
}

void AppendFace(const Face& face, const TessellationParameters& parameters, TriangleMesh& mesh) {
  mesh.faces.push_back({.style = face.graphics.value_or(Graphics{}).style});
  const Surface* surface = Find<Surface>(face.surface);
  // A face whose surface isn't found is treated as flat.
  const bool isCurved = surface != nullptr && surface->type != EntityType::Plane;
  if (isCurved) AppendGrid(face, *surface, SegmentCount(parameters), mesh);

  Vec3d normal = {0, 0, 1};
  for (Entity loop : face.loops) {
    const uint32_t first = PointCount(mesh);
    AppendLoop(Get<Loop>(loop), parameters, mesh);
    // Further loops contribute wires only.
    if (!isCurved && loop == face.loops.front()) normal = AppendFan(first, mesh);
  }
  // Grid points already have their normals. This fills in the points added by loops, so that both
  // arrays keep the same length.
  mesh.normals.resize(mesh.points.size(), normal);
}

}  // namespace

std::vector<Vec3d> SampleCurve(const Curve& curve, Interval interval,
                               const TessellationParameters& parameters) {
  // Two ends describe a line fully, whatever the level. The loop includes both ends, so n segments
  // give n + 1 points.
  const uint32_t segments = curve.type == EntityType::Line ? 1 : SegmentCount(parameters);
  std::vector<Vec3d> points;
  for (uint32_t i = 0; i <= segments; ++i) {
    points.push_back(curve.PointAt(interval.At(static_cast<double>(i) / segments)));
  }
  return points;
}

TriangleMesh TessellateBrep(Entity brepData, const TessellationParameters& parameters) {
  TriangleMesh mesh;
  for (Entity face : FacesOf(brepData)) AppendFace(Get<Face>(face), parameters, mesh);

  const auto* context = Find<TopologyContext>(Get<Brep>(brepData).context);
  if (context != nullptr && context->scale) {
    // Scales points only; the normals stay as they are.
    for (Vec3d& point : mesh.points) point *= *context->scale;
  }
  return mesh;
}

}  // namespace ZR::StandIn
