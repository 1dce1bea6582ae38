/*
 * Turns the creases and open borders of a face mesh into line elements and can split its face
 * elements along them. ExtractFeatureEdges checks the corners and hands the mesh to a
 * FeatureEdgeExtractor, which treats one face element at a time: build the half-edges, mark the
 * feature edges, chain them into lines, then collect the regions between them. The marks drive
 * both the chaining and the regions. New face elements are gathered aside and replace the old ones
 * only after the last element, because the half-edge mesh reads its corners from the old ones.
 */
#include "convert/geometry/feature_edges/feature_edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

#include "convert/geometry/feature_edges/edge_chainer.h"
#include "convert/geometry/feature_edges/half_edge_mesh.h"
#include "zr/base/box.h"

namespace ZR {
namespace {

constexpr double kStraightAngle = 180;

// Tolerances, as shares of the mesh's extent, and the length that neither may exceed.
constexpr double kStraightnessTolerance = 1e-6;
constexpr double kDegenerateTolerance = 1e-7;
constexpr double kMaxTolerance = 0.001;

// Squared, so that callers can compare squared lengths without a root. With an extent of 100, the
// straightness share gives 1e-4; from an extent of 1000 on, the cap of 0.001 holds.
double SquaredTolerance(double extent, double share) {
  const double tolerance = std::min(extent * share, kMaxTolerance);
  return tolerance * tolerance;
}

double CosDegrees(double angle) { return std::cos(angle * (std::numbers::pi / kStraightAngle)); }

// The two extreme angles mean "never" and "always", whatever rounding does to a cosine.
double ChainLimit(double chainAngle) {
  // The chainer tests `score >= limit`. Minus infinity accepts even a full reversal whose cosine
  // rounds to just below -1; plus infinity accepts nothing, so each edge becomes a polyline of its
  // own.
  if (chainAngle >= kStraightAngle) return -std::numeric_limits<double>::infinity();
  return chainAngle > 0 ? CosDegrees(chainAngle) : std::numeric_limits<double>::infinity();
}

// The span of all coordinates of the triangles' corners, the three axes taken together. Empty when
// a corner names no point.
std::optional<double> FaceExtent(const Store::MeshRecord& mesh) {
  const size_t stride = FaceCornerStride(mesh);
  Box3d box;
  for (size_t i = 0; i < mesh.faceElements.size(); ++i) {
    const std::span<const uint32_t> element = mesh.faceElements[i];
    // Leaves out an incomplete triangle at the end, as HalfEdgeMesh::Build does, so the corners
    // checked here are the ones that later index the points.
    const size_t end = element.size() - element.size() % (3 * stride);
    for (size_t k = 0; k < end; k += stride) {
      if (element[k] >= mesh.points.size()) return std::nullopt;
      box.Merge(mesh.points[element[k]].As<double>());
    }
  }
  if (!box.IsValid()) return 0;
  // The distance between the axes' ranges counts too: x from 0 to 10, y from 100 to 110 and z at 0
  // give 110, not 10.
  return std::max({box.max.x, box.max.y, box.max.z}) - std::min({box.min.x, box.min.y, box.min.z});
}

// Works through one mesh, a face element at a time, with buffers that serve all its elements.
class FeatureEdgeExtractor {
 public:
  // The order of the members matters: halfEdges_ keeps a view of weld_, and chainer_ a reference
  // to halfEdges_, so each must be declared after what it refers to.
  FeatureEdgeExtractor(const FeatureEdgeOptions& options, Store::MeshRecord& mesh, double extent)
      : options_(options),
        mesh_(mesh),
        cosCrease_(CosDegrees(options.creaseAngle)),
        coarseTolSq_(SquaredTolerance(extent, kStraightnessTolerance)),
        fineTolSq_(SquaredTolerance(extent, kDegenerateTolerance)),
        weld_(WeldPoints(mesh.points)),
        halfEdges_(mesh.points, weld_, FaceCornerStride(mesh)),
        chainer_(halfEdges_, mesh.points.size(), ChainLimit(options.chainAngle)) {}

  FeatureEdgeResult Process() {
    FeatureEdgeResult result;
    if (options_.lineOutput) result.elementLines.resize(mesh_.faceElements.size());
    for (uint32_t element = 0; element < mesh_.faceElements.size(); ++element) {
      halfEdges_.Build(mesh_.faceElements[element]);
      MarkEdges();
      chainer_.Chain(marked_, [&](std::span<const uint32_t> polyline) {
        // Measure has to run before AppendLine, since it takes the current number of line elements
        // as the index of the line to come.
        if (options_.lineOutput) result.elementLines[element].push_back(Measure(polyline));
        AppendLine(polyline);
      });
      if (options_.regroupFaces) CollectRegions(element);
    }
    if (options_.regroupFaces) {
      // FaceMap needs the size of firstRegions_, which ReplaceFaceElements moves away.
      if (options_.keepFaceMap) result.faceMap = FaceMap();
      ReplaceFaceElements();
    }
    return result;
  }

 private:
  void MarkEdges() {
    // At 0 or less all half-edges are marked, and at 180 or more none is, not even a boundary edge
    // with `boundaryEdges` set. Neither case needs normals.
    marked_.assign(halfEdges_.HalfEdgeCount(), options_.creaseAngle <= 0);
    if (options_.creaseAngle <= 0 || options_.creaseAngle >= kStraightAngle) return;

    normals_.clear();
    for (uint32_t t = 0; t < halfEdges_.TriangleCount(); ++t) normals_.push_back(UnitNormal(t));
    for (uint32_t h = 0; h < halfEdges_.HalfEdgeCount(); ++h) {
      const uint32_t twin = halfEdges_.Twin(h);
      // Twins refer to each other and the crease test is symmetric, so both halves of an edge get
      // the same mark. GrowRegion relies on this when it looks at one side only.
      marked_[h] = twin == HalfEdgeMesh::kNoTwin ? options_.boundaryEdges : IsCrease(h, twin);
    }
  }

  // Zero for a degenerate triangle.
  Vec3d UnitNormal(uint32_t triangle) const {
    const auto corner = [&](uint32_t i) {
      return halfEdges_.Position(halfEdges_.From(3 * triangle + i));
    };
    // Build drops triangles with a repeated vertex, but three distinct points can still lie almost
    // on a line. The direction of such a tiny cross product would be mostly rounding noise.
    const Vec3d normal = CrossProduct(corner(1) - corner(0), corner(2) - corner(0));
    return LengthSquared(normal) >= fineTolSq_ ? Normalized(normal) : Vec3d{};
  }

  bool IsCrease(uint32_t halfEdge, uint32_t twin) const {
    const Vec3d a = normals_[HalfEdgeMesh::TriangleOf(halfEdge)];
    const Vec3d b = normals_[HalfEdgeMesh::TriangleOf(twin)];
    // Twins run in opposite directions, so both triangles are wound alike and their normals can be
    // compared. At 50 degrees the limit is about 0.643: a right angle (0) is a crease, a bend of
    // 30 degrees (0.866) is not. A triangle without a normal makes no crease, so a region can grow
    // through it.
    return a != Vec3d{} && b != Vec3d{} && Dot(a, b) < cosCrease_;
  }

  void AppendLine(std::span<const uint32_t> polyline) {
    // Earlier lines may have no byte, and this one's must not land on one of them.
    mesh_.lineElementBits.resize(mesh_.lineElements.size());
    // The byte's index must equal that of the line added below. With three lines and one byte, the
    // bytes are padded to three and this one gets index 3.
    mesh_.lineElementBits.push_back(Store::ElementBits::kEdge);
    const size_t stride = LineCornerStride(mesh_);
    const std::span<uint32_t> corners = mesh_.lineElements.AddZeros(polyline.size() * stride);
    // A corner takes `stride` indices and only its first, the point, is set here: with a stride of
    // 3, the points go to 0, 3, 6 and so on.
    for (size_t i = 0; i < polyline.size(); ++i) corners[i * stride] = polyline[i];
  }

  // Describes the polyline that is about to be appended.
  LineMeasure Measure(std::span<const uint32_t> polyline) const {
    const auto distance = [&](uint32_t a, uint32_t b) {
      return Length(halfEdges_.Position(b) - halfEdges_.Position(a));
    };
    const auto line = static_cast<uint32_t>(mesh_.lineElements.size());
    if (IsStraight(polyline)) {
      const double length = distance(polyline.front(), polyline.back());
      return {line, LineKind::Straight, static_cast<float>(length)};
    }
    double length = 0;
    for (size_t i = 1; i < polyline.size(); ++i) length += distance(polyline[i - 1], polyline[i]);
    return {line, LineKind::Curved, static_cast<float>(length)};
  }

  bool IsStraight(std::span<const uint32_t> polyline) const {
    // A closed polyline has no direction from its first to its last vertex, so it counts as
    // curved.
    if (polyline.front() == polyline.back()) return false;
    const Vec3d start = halfEdges_.Position(polyline.front());
    const Vec3d direction = Normalized(halfEdges_.Position(polyline.back()) - start);
    return std::ranges::all_of(polyline.subspan(1, polyline.size() - 2), [&](uint32_t vertex) {
      const Vec3d offset = halfEdges_.Position(vertex) - start;
      // As `direction` has unit length, the cross product's length is the vertex's distance from
      // the line through both ends. At an extent of 10, a vertex may lie up to 1e-5 off it.
      return LengthSquared(CrossProduct(offset, direction)) <= coarseTolSq_;
    });
  }

  void CollectRegions(uint32_t element) {
    grouped_.assign(halfEdges_.TriangleCount(), false);
    // Added even when the element has no usable triangle, so that firstRegions_ keeps one entry
    // for each old element and their numbers stay the same.
    firstRegions_.Add();
    for (uint32_t seed = 0; seed < halfEdges_.TriangleCount(); ++seed) {
      if (grouped_[seed]) continue;
      if (seed > 0) {
        furtherRegions_.Add();
        furtherSources_.push_back(element);
      }
      GrowRegion(seed, seed > 0 ? furtherRegions_ : firstRegions_);
    }
  }

  // Extends the last of `regions` by all that can be reached from `seed` across unmarked edges.
  void GrowRegion(uint32_t seed, Store::ElementList& regions) {
    const auto reach = [&](uint32_t triangle) {
      if (grouped_[triangle]) return;
      // Set when the triangle is pushed, not when it is popped; otherwise several neighbours could
      // push it and its corners would be written more than once.
      grouped_[triangle] = true;
      stack_.push_back(triangle);
    };
    reach(seed);
    while (!stack_.empty()) {
      const uint32_t triangle = stack_.back();
      stack_.pop_back();
      // Copies the corners with their original, unwelded indices. Triangles that Build dropped are
      // in no region, so regrouping removes them from the mesh.
      regions.Extend(halfEdges_.Corners(triangle));
      for (uint32_t h = 3 * triangle; h < 3 * triangle + 3; ++h) {
        const uint32_t twin = halfEdges_.Twin(h);
        if (!marked_[h] && twin != HalfEdgeMesh::kNoTwin) reach(HalfEdgeMesh::TriangleOf(twin));
      }
    }
  }

  std::vector<uint32_t> FaceMap() const {
    // If the second of three elements splits into three regions, the map is 0, 1, 2, 1, 1.
    // ReplaceFaceElements has to append the further regions in this same order.
    std::vector<uint32_t> faceMap(firstRegions_.size());
    std::iota(faceMap.begin(), faceMap.end(), 0U);
    faceMap.insert(faceMap.end(), furtherSources_.begin(), furtherSources_.end());
    return faceMap;
  }

  void ReplaceFaceElements() {
    std::vector<uint8_t>& bytes = mesh_.faceElementBits;
    const size_t classified = bytes.size();
    mesh_.faceElements = std::move(firstRegions_);
    for (size_t i = 0; i < furtherRegions_.size(); ++i) {
      // Only a region whose source had a byte gets one. With three elements, two bytes and further
      // regions from elements 1 and 2, the first region pads the bytes to three and puts its copy
      // at index 3; the second adds none.
      if (furtherSources_[i] < classified) {
        bytes.resize(mesh_.faceElements.size());
        bytes.push_back(bytes[furtherSources_[i]]);
      }
      mesh_.faceElements.Add(furtherRegions_[i]);
    }
  }

  const FeatureEdgeOptions& options_;
  Store::MeshRecord& mesh_;
  const double cosCrease_;
  const double coarseTolSq_;
  const double fineTolSq_;
  const std::vector<uint32_t> weld_;

  // The face element in hand.
  HalfEdgeMesh halfEdges_;
  EdgeChainer chainer_;
  std::vector<Vec3d> normals_;
  std::vector<bool> marked_;
  std::vector<bool> grouped_;
  std::vector<uint32_t> stack_;

  // The new face elements: one for each old element, and the others with the element they are from.
  Store::ElementList firstRegions_;
  Store::ElementList furtherRegions_;
  std::vector<uint32_t> furtherSources_;
};

}  // namespace

FeatureEdgeResult ExtractFeatureEdges(const FeatureEdgeOptions& options, Store::MeshRecord& mesh) {
  // Comes before the checks, so the old lines go even when the mesh is then left alone and the
  // result is empty.
  if (options.clearLines) {
    mesh.lineElements.Clear();
    mesh.lineElementBits.clear();
  }
  const std::optional<double> extent = FaceExtent(mesh);
  if (mesh.faceElements.empty() || !extent) return {};
  return FeatureEdgeExtractor(options, mesh, *extent).Process();
}

}  // namespace ZR
