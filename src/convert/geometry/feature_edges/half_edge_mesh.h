#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zr/base/vec3.h"

namespace ZR {

// For each point, the smallest index of a point in exactly the same place.
std::vector<uint32_t> WeldPoints(std::span<const Vec3f> points);

// How the triangles of one face element hang together. Half-edges 3t, 3t + 1 and 3t + 2 are the
// sides ab, bc and ca of triangle t, and vertices are welded point indices. An edge is a half-edge
// with its twin, if it has one, and goes by the number of the earlier of the two.
class HalfEdgeMesh {
 public:
  static constexpr uint32_t kNoTwin = 0xFFFFFFFF;

  // Both arrays must outlive the mesh. A corner is `cornerStride` indices, the point's first.
  HalfEdgeMesh(std::span<const Vec3f> points, std::span<const uint32_t> weld, size_t cornerStride)
      : points_(points), weld_(weld), cornerStride_(cornerStride) {}

  // Replaces the mesh by the triangles of `element`, except those with a repeated vertex.
  void Build(std::span<const uint32_t> element);

  uint32_t HalfEdgeCount() const { return static_cast<uint32_t>(starts_.size()); }
  uint32_t TriangleCount() const { return HalfEdgeCount() / 3; }
  static uint32_t TriangleOf(uint32_t halfEdge) { return halfEdge / 3; }

  uint32_t From(uint32_t halfEdge) const { return starts_[halfEdge]; }
  uint32_t To(uint32_t halfEdge) const {
    return starts_[halfEdge % 3 == 2 ? halfEdge - 2 : halfEdge + 1];
  }
  uint32_t Twin(uint32_t halfEdge) const { return twins_[halfEdge]; }
  bool IsEdge(uint32_t halfEdge) const { return halfEdge < twins_[halfEdge]; }

  Vec3d Position(uint32_t vertex) const { return points_[vertex].As<double>(); }

  // The triangle's three corners, as they stand in the element.
  std::span<const uint32_t> Corners(uint32_t triangle) const {
    return element_.subspan(firstCorners_[triangle], 3 * cornerStride_);
  }

 private:
  struct SortedHalfEdge {
    uint32_t lowVertex;
    uint32_t highVertex;
    uint32_t halfEdge;
  };

  void PairTwins();

  std::span<const Vec3f> points_;
  std::span<const uint32_t> weld_;
  size_t cornerStride_;
  std::span<const uint32_t> element_;
  std::vector<size_t> firstCorners_;
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> twins_;
  std::vector<SortedHalfEdge> sorted_;
};

}  // namespace ZR
