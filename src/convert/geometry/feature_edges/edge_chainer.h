#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "convert/geometry/feature_edges/half_edge_mesh.h"

namespace ZR {

// Joins marked edges into polylines, going on at each vertex with the edge that bends least.
class EdgeChainer {
 public:
  using PolylineCallback = std::function<void(std::span<const uint32_t> vertices)>;

  // Two edges are joined when the cosine of their bend is at least `cosChain`.
  EdgeChainer(const HalfEdgeMesh& mesh, size_t pointCount, double cosChain)
      : mesh_(mesh), cosChain_(cosChain), visits_(pointCount) {}

  // Puts each marked edge of the mesh's current element into exactly one polyline. `marked` has a
  // flag for each half-edge.
  void Chain(const std::vector<bool>& marked, const PolylineCallback& onPolyline);

 private:
  // Goes on from one end of an edge and appends the vertices it reaches. Returns false when the
  // polyline has run into itself, which ends it at both ends.
  bool Walk(uint32_t edge, uint32_t vertex);
  std::optional<uint32_t> NextEdge(uint32_t edge, uint32_t vertex) const;
  Vec3d Direction(uint32_t edge) const;

  const HalfEdgeMesh& mesh_;
  double cosChain_;
  std::vector<std::pair<uint32_t, uint32_t>> incidences_;  // vertex and marked edge, sorted
  std::vector<bool> chained_;
  // For each vertex, how many of the edges walked for this polyline touch it.
  std::vector<uint32_t> visits_;
  std::vector<uint32_t> polyline_;
};

}  // namespace ZR
