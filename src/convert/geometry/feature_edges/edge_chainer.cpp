/*
 * Chains marked edges by a greedy walk. Chain takes each edge that is still unused, lets Walk
 * extend it from one end, reverses the list and extends the other end. Walk asks NextEdge for the
 * best unused edge at its vertex, found by binary search in the sorted incidences_. The buffers
 * are reused, so the callback's span holds only until it returns.
 */
#include "convert/geometry/feature_edges/edge_chainer.h"

#include <algorithm>

namespace ZR {

void EdgeChainer::Chain(const std::vector<bool>& marked, const PolylineCallback& onPolyline) {
  incidences_.clear();
  for (uint32_t edge = 0; edge < mesh_.HalfEdgeCount(); ++edge) {
    if (!mesh_.IsEdge(edge) || !marked[edge]) continue;
    incidences_.emplace_back(mesh_.From(edge), edge);
    incidences_.emplace_back(mesh_.To(edge), edge);
  }
  std::ranges::sort(incidences_);
  chained_.assign(mesh_.HalfEdgeCount(), false);

  for (uint32_t edge = 0; edge < mesh_.HalfEdgeCount(); ++edge) {
    if (!mesh_.IsEdge(edge) || !marked[edge] || chained_[edge]) continue;
    chained_[edge] = true;
    polyline_ = {mesh_.To(edge), mesh_.From(edge)};
    const bool open = Walk(edge, mesh_.From(edge));
    std::ranges::reverse(polyline_);
    if (open) Walk(edge, mesh_.To(edge));
    for (const uint32_t vertex : polyline_) visits_[vertex] = 0;
    onPolyline(polyline_);
  }
}

bool EdgeChainer::Walk(uint32_t edge, uint32_t vertex) {
  while (const std::optional<uint32_t> next = NextEdge(edge, vertex)) {
    edge = *next;
    chained_[edge] = true;
    const uint32_t from = mesh_.From(edge);
    const uint32_t to = mesh_.To(edge);
    vertex = vertex == from ? to : from;
    polyline_.push_back(vertex);
    // After a seed s-p and the steps p-q, q-r and r-p, the last edge finds both its ends at 2, so
    // s, p, q, r, p ends there.
    if (std::min(++visits_[from], ++visits_[to]) >= 2) return false;
  }
  return true;
}

std::optional<uint32_t> EdgeChainer::NextEdge(uint32_t edge, uint32_t vertex) const {
  const Vec3d direction = Direction(edge);
  std::optional<uint32_t> best;
  double bestScore = 0;
  for (auto it = std::ranges::lower_bound(incidences_, std::pair(vertex, 0U));
       it != incidences_.end() && it->first == vertex && bestScore != 1; ++it) {
    const uint32_t candidate = it->second;
    if (chained_[candidate]) continue;
    // Directions run from From to To. Two edges that share their start or their end are walked in
    // opposite senses, so one is negated before the comparison.
    const bool opposed =
        mesh_.From(candidate) == mesh_.From(edge) || mesh_.To(candidate) == mesh_.To(edge);
    const double score = Dot(direction, opposed ? -Direction(candidate) : Direction(candidate));
    // The first candidate has to reach the limit and later ones have to beat the best, so a tie
    // goes to the lower edge number.
    if (best ? score > bestScore : score >= cosChain_) {
      best = candidate;
      bestScore = score;
    }
  }
  return best;
}

Vec3d EdgeChainer::Direction(uint32_t edge) const {
  return Normalized(mesh_.Position(mesh_.To(edge)) - mesh_.Position(mesh_.From(edge)));
}

}  // namespace ZR
