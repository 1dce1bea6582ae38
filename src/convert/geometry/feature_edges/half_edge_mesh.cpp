#include "convert/geometry/feature_edges/half_edge_mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <utility>

namespace ZR {

std::vector<uint32_t> WeldPoints(std::span<const Vec3f> points) {
  // Unlike the numbers themselves, their bits stay in order when there is a NaN among them.
  const auto bits = [](float value) { return value == 0 ? 0 : std::bit_cast<uint32_t>(value); };
  std::vector<std::pair<std::array<uint32_t, 3>, uint32_t>> sorted;
  sorted.reserve(points.size());
  for (const Vec3f& p : points) {
    sorted.push_back({{bits(p.x), bits(p.y), bits(p.z)}, static_cast<uint32_t>(sorted.size())});
  }
  std::ranges::sort(sorted);

  std::vector<uint32_t> weld(points.size());
  size_t groupStart = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i].first != sorted[groupStart].first) groupStart = i;
    weld[sorted[i].second] = sorted[groupStart].second;
  }
  return weld;
}

void HalfEdgeMesh::Build(std::span<const uint32_t> element) {
  element_ = element;
  firstCorners_.clear();
  starts_.clear();
  for (size_t k = 0; k + 3 * cornerStride_ <= element.size(); k += 3 * cornerStride_) {
    const uint32_t a = weld_[element[k]];
    const uint32_t b = weld_[element[k + cornerStride_]];
    const uint32_t c = weld_[element[k + 2 * cornerStride_]];
    if (a == b || b == c || c == a) continue;
    firstCorners_.push_back(k);
    starts_.insert(starts_.end(), {a, b, c});
  }
  PairTwins();
}

// A half-edge pairs up with the earliest one that runs the opposite way and is still single.
void HalfEdgeMesh::PairTwins() {
  sorted_.clear();
  for (uint32_t h = 0; h < HalfEdgeCount(); ++h) {
    sorted_.push_back({std::min(From(h), To(h)), std::max(From(h), To(h)), h});
  }
  std::ranges::sort(sorted_, {}, [](const SortedHalfEdge& s) {
    return std::tuple(s.lowVertex, s.highVertex, s.halfEdge);
  });

  // The single half-edges between two vertices all run the same way, so only the earliest of them
  // needs a look. `waiting` is its position, or the current one when there is none.
  twins_.assign(HalfEdgeCount(), kNoTwin);
  size_t waiting = 0;
  for (size_t i = 1; i < sorted_.size(); ++i) {
    const SortedHalfEdge& current = sorted_[i];
    const SortedHalfEdge& earliest = sorted_[waiting];
    if (current.lowVertex != earliest.lowVertex || current.highVertex != earliest.highVertex) {
      waiting = i;
    } else if (From(current.halfEdge) != From(earliest.halfEdge)) {
      twins_[current.halfEdge] = earliest.halfEdge;
      twins_[earliest.halfEdge] = current.halfEdge;
      while (waiting <= i && twins_[sorted_[waiting].halfEdge] != kNoTwin) ++waiting;
    }
  }
}

}  // namespace ZR
