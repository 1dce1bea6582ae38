/*
 * Runs ExtractFeatureEdges on small meshes, which it changes in place, and compares the lines and
 * face regions with values worked out by hand. The cube serves for creases, flat shapes for
 * boundaries and chaining, and random triangles for edges shared many times over. The result adds
 * the source element of each region and, with lineOutput, a measure of the new lines.
 */
#include "convert/geometry/feature_edges/feature_edges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

namespace ZR {
namespace {

using Store::ElementList;
using Store::MeshRecord;
using testing::Each;
using testing::ElementsAre;

constexpr uint32_t kSeeds = 50;

// Point i of the cube is at 10 times its bits: x is bit 0, y bit 1 and z bit 2.
constexpr std::array<Vec3f, 8> kCubePoints = {{{0, 0, 0},
                                               {10, 0, 0},
                                               {0, 10, 0},
                                               {10, 10, 0},
                                               {0, 0, 10},
                                               {10, 0, 10},
                                               {0, 10, 10},
                                               {10, 10, 10}}};
// Six corners, or two triangles, make a side, so the first 6 * n corners are n whole sides.
constexpr std::array<uint32_t, 36> kCubeCorners = {0, 2, 3, 0, 3, 1, 0, 1, 5, 0, 5, 4,
                                                   4, 5, 7, 4, 7, 6, 2, 6, 7, 2, 7, 3,
                                                   0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};

// The first `sides` sides of the cube, as one face element.
MeshRecord CubeSides(size_t sides) {
  MeshRecord mesh{.points = kCubePoints};
  mesh.faceElements.Add(std::span(kCubeCorners).first(6 * sides));
  return mesh;
}

TEST(FeatureEdges, ACubeOfBareTrianglesGetsTwelveStraightEdgesAndSixRegions) {
  std::vector<Vec3f> points;
  MeshRecord mesh;
  mesh.faceElements.Add();
  // Each corner gets a point of its own, so no index is shared and neighbours can be found only by
  // equal positions.
  for (const uint32_t corner : kCubeCorners) {
    mesh.faceElements.Extend(static_cast<uint32_t>(points.size()));
    points.push_back(kCubePoints[corner]);
  }
  // The other points at this corner have 0, so -0 has to match 0 for the edges here to join.
  points[0].x = -0.0F;
  mesh.points = points;

  const FeatureEdgeResult result = ExtractFeatureEdges({.lineOutput = true}, mesh);

  EXPECT_EQ(result.faceMap, std::vector<uint32_t>(6, 0));
  EXPECT_THAT(mesh.faceElements[5], ElementsAre(30, 31, 32, 33, 34, 35));
  EXPECT_EQ(mesh.lineElementBits, std::vector<uint8_t>(12, 4));
  ASSERT_EQ(result.elementLines.size(), 1);
  ASSERT_EQ(result.elementLines[0].size(), 12);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(result.elementLines[0][i], (LineMeasure{i, LineKind::Straight, 10}));
  }
}

TEST(FeatureEdges, TheOptionsChooseTheEdgesAndHowFarTheyChain) {
  struct Case {
    size_t sides;
    FeatureEdgeOptions options;
    size_t lines;
    size_t faces;
  };
  // Angles are in degrees and the cube's creases are 90. A crease angle of 0 also marks the six
  // flat diagonals, giving 18 lines and 12 single triangles; 91 marks nothing and leaves one
  // region. A lone side has four boundary edges, which stay apart at its square corners by default
  // and chain into one line at 91. With a crease angle of 180 even the boundary goes undrawn.
  const std::vector<Case> cases = {
      {6, {.creaseAngle = 0, .chainAngle = 0}, 18, 12},
      {6, {.creaseAngle = 91}, 0, 1},
      {6, {.regroupFaces = false}, 12, 1},
      {1, {}, 4, 1},
      {1, {.creaseAngle = 180}, 0, 1},
      {1, {.boundaryEdges = false}, 0, 1},
      {1, {.chainAngle = 91}, 1, 1},
      {1, {.chainAngle = 180}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases.data());
    MeshRecord mesh = CubeSides(c.sides);
    const FeatureEdgeResult result = ExtractFeatureEdges(c.options, mesh);
    EXPECT_EQ(mesh.lineElements.size(), c.lines);
    EXPECT_EQ(mesh.faceElements.size(), c.faces);
    EXPECT_EQ(result.faceMap.size(), c.options.regroupFaces ? c.faces : 0);
    EXPECT_TRUE(result.elementLines.empty());
  }
}

TEST(FeatureEdges, NewElementsKeepTheirAttributesAndGetTheirOwnBytes) {
  const std::array<uint32_t, 3> colours{};
  // Corners are pairs of a point index and a value index. The second element is a triangle that
  // uses point 5 twice, and it has no entry in faceElementBits, which then counts as 0.
  MeshRecord mesh{
      .points = kCubePoints,
      .values = colours,
      .faceElements = {{0, 1, 2, 1, 3, 1, 0, 2, 4, 2, 2, 2}, {5, 0, 5, 0, 7, 0}},
      .lineElements = {{6, 1, 7, 1}},
      .faceElementBits = {3},
  };

  const FeatureEdgeResult result =
      ExtractFeatureEdges({.boundaryEdges = false, .lineOutput = true}, mesh);

  // Element 0 splits at the crease between points 0 and 2. Its first region keeps its place and
  // the second goes to the end with the same bits, so element 1 stays at index 1 although nothing
  // is left in it.
  EXPECT_EQ(mesh.faceElements, (ElementList{{0, 1, 2, 1, 3, 1}, {}, {0, 2, 4, 2, 2, 2}}));
  EXPECT_THAT(mesh.faceElementBits, ElementsAre(3, 0, 3));
  EXPECT_THAT(result.faceMap, ElementsAre(0, 1, 0));
  EXPECT_EQ(mesh.lineElements, (ElementList{{6, 1, 7, 1}, {0, 0, 2, 0}}));
  EXPECT_THAT(mesh.lineElementBits, ElementsAre(0, 4));
  // Measures are grouped by source element and name a line by its index in the mesh: 1 here,
  // because the old line stays first.
  EXPECT_THAT(result.elementLines,
              ElementsAre(ElementLines{{1, LineKind::Straight, 10}}, ElementLines{}));
}

TEST(FeatureEdges, ChainsBothWaysAndMeasuresStraightBentAndClosedPolylines) {
  const std::vector<Vec3f> strip = {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0},
                                    {8, 5, 0}, {4, 8, 0}, {0, 5, 0}};
  // The first triangle offers the edge from 1 to 2, in the middle of the base, so the line has to
  // grow at both ends. The outline turns by about 14 degrees at point 4, which chains, and by
  // about 74 at point 5, which does not.
  MeshRecord mesh{.points = strip, .faceElements = {{1, 2, 5, 0, 1, 6, 1, 5, 6, 2, 3, 4, 2, 4, 5}}};
  ElementLines lines = ExtractFeatureEdges({.lineOutput = true}, mesh).elementLines.at(0);
  ASSERT_EQ(mesh.lineElements, (ElementList{{0, 1, 2, 3}, {6, 0}, {5, 6}, {3, 4, 5}}));
  EXPECT_EQ(lines[0], (LineMeasure{0, LineKind::Straight, 12}));
  EXPECT_EQ(lines[3].kind, LineKind::Curved);
  EXPECT_FLOAT_EQ(lines[3].length, std::sqrt(41.0F) + 5);

  std::vector<Vec3f> disc = {{0, 0, 0}};
  mesh = {.faceElements = {{}}};
  for (uint32_t i = 0; i < 12; ++i) {
    const double angle = std::numbers::pi * i / 6;
    disc.push_back(Vec3d{std::cos(angle), std::sin(angle), 0}.As<float>());
    mesh.faceElements.Extend(std::array{0U, 1 + i, 1 + (i + 1) % 12});
  }
  mesh.points = disc;
  lines = ExtractFeatureEdges({.lineOutput = true}, mesh).elementLines.at(0);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].kind, LineKind::Curved);
  // Twelve chords of 2 * sin(pi / 12) each, including the one that closes the ring.
  EXPECT_NEAR(lines[0].length, 24 * std::sin(std::numbers::pi / 12), 1e-5);
}

TEST(FeatureEdges, ASeamSplitsARegionAndADegenerateTriangleMakesNoCrease) {
  const std::vector<Vec3f> points = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {1, 0, 0}};
  // Both triangles of element 0 run from 0 to 1 in the same direction, so they do not pair up
  // there and form two regions. In element 1, point 4 lies on that edge: its triangle has no area
  // and hence no normal to compare.
  MeshRecord mesh{.points = points, .faceElements = {{0, 1, 2, 0, 1, 3}, {0, 1, 2, 1, 0, 4}}};
  EXPECT_THAT(ExtractFeatureEdges({.boundaryEdges = false}, mesh).faceMap, ElementsAre(0, 1, 0));
  EXPECT_TRUE(mesh.lineElements.empty());
}

TEST(FeatureEdges, OnlyClearsTheLinesOfAMeshWithoutUsableFaces) {
  // Index 8 is one past the last of the eight points.
  for (const ElementList& faces : {ElementList{}, ElementList{{0, 1, 8}}}) {
    MeshRecord mesh{.points = kCubePoints,
                    .faceElements = faces,
                    .lineElements = {{0, 1}},
                    .lineElementBits = {4}};
    EXPECT_TRUE(ExtractFeatureEdges({.clearLines = true}, mesh).faceMap.empty());
    EXPECT_EQ(mesh.faceElements, faces);
    EXPECT_TRUE(mesh.lineElements.empty());
    EXPECT_TRUE(mesh.lineElementBits.empty());
  }
}

// With every edge marked, two vertices are joined as often as half-edges run between them in their
// more common direction.
TEST(FeatureEdges, TangledMeshesKeepEveryTriangleAndDrawEveryEdgeOnce) {
  for (uint32_t seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::array<uint32_t, 8> order = {0, 1, 2, 3, 4, 5, 6, 7};
    std::map<std::array<uint32_t, 3>, int> triangles;
    std::map<std::pair<uint32_t, uint32_t>, int> halfEdges;
    MeshRecord mesh{.points = kCubePoints, .faceElements = {{}}};
    for (int i = 0; i < 40; ++i) {
      std::ranges::shuffle(order, random);
      mesh.faceElements.Extend(std::span(order).first(3));
      ++triangles[{order[0], order[1], order[2]}];
      for (size_t k = 0; k < 3; ++k) ++halfEdges[{order[k], order[(k + 1) % 3]}];
    }

    MeshRecord regrouped = mesh;
    ExtractFeatureEdges({}, regrouped);
    const std::span<const uint32_t> corners = regrouped.faceElements.Indices();
    for (size_t k = 0; k < corners.size(); k += 3) {
      // The key includes the starting corner, so a triangle that came back rotated or flipped
      // would show up as well.
      --triangles[{corners[k], corners[k + 1], corners[k + 2]}];
    }
    EXPECT_THAT(triangles, Each(testing::Pair(testing::_, 0)));

    // The chain angle goes through 0, 60, 120 and 180 with the seed, since chaining must not
    // change which edges are drawn.
    ExtractFeatureEdges({.creaseAngle = 0, .chainAngle = 60.0 * (seed % 4)}, mesh);
    std::map<std::pair<uint32_t, uint32_t>, int> drawn;
    for (size_t i = 0; i < mesh.lineElements.size(); ++i) {
      const std::span<const uint32_t> line = mesh.lineElements[i];
      for (size_t k = 1; k < line.size(); ++k) ++drawn[std::minmax(line[k - 1], line[k])];
    }
    for (uint32_t a = 0; a < order.size(); ++a) {
      for (uint32_t b = a; b < order.size(); ++b) {
        // With three half-edges from a to b and one back, one pair shares a line and the two left
        // over get their own, which makes three.
        ASSERT_EQ((drawn[{a, b}]), std::max(halfEdges[{a, b}], halfEdges[{b, a}]));
      }
    }
  }
}

}  // namespace
}  // namespace ZR
