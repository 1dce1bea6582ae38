/*
 * Checks the polygon triangulator against exact index lists and against a brute-force test of
 * which points lie inside. Input turns a shape into the point array and the loop list that
 * TriangulatePolygon takes, and collects the triangles it emits. ExpectExactCover then samples
 * random points and compares the triangles over each with the even-odd rule, and
 * ExpectExactCoverInEveryPlane repeats this with the shape laid into nine planes. The random
 * generators have fixed seeds, so a failure can be repeated.
 */
#include "convert/geometry/triangulator/triangulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace ZR {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Each seed gives 3 families on and off the grid, so 25 * 6 = 150 shapes, and nine planes for each
// make 1350 covers.
constexpr uint32_t kSeeds = 25;
constexpr Vec3f kUp = {0, 0, 1};

struct Point2 {
  double x = 0;
  double y = 0;
};
using Outline = std::vector<Point2>;
using Shape = std::vector<Outline>;
using Indices = std::array<int32_t, 3>;

// Two orthonormal directions that lay a flat shape out in space.
struct Plane {
  // The plane runs through the origin and its axes are orthonormal, which is why two dot products
  // in Flatten undo this up to rounding. Axes that are skewed or not of unit length would break
  // every area and sample computed from the flattened points.
  Vec3f Place(Point2 p) const { return (p.x * x + p.y * y).As<float>(); }
  Point2 Flatten(Vec3f p) const { return {Dot(p.As<double>(), x), Dot(p.As<double>(), y)}; }
  Vec3f Normal() const { return CrossProduct(x, y).As<float>(); }

  Vec3d x{1, 0, 0};
  Vec3d y{0, 1, 0};
};

// Turns the axes within the xy plane, so the normal stays (0, 0, 1).
Plane Turned(double angle) {
  return {{std::cos(angle), std::sin(angle), 0}, {-std::sin(angle), std::cos(angle), 0}};
}

struct Input {
  explicit Input(const Shape& shape, const Plane& plane = {}) {
    for (const Outline& outline : shape) {
      // Each loop is written as its count followed by its point indices. Two squares give 4, 0, 1,
      // 2, 3, 4, 4, 5, 6, 7.
      loops.push_back(static_cast<int32_t>(outline.size()));
      for (const Point2 p : outline) {
        // The index has to be taken before the point is appended.
        loops.push_back(static_cast<int32_t>(points.size()));
        points.push_back(plane.Place(p));
      }
    }
  }

  // The hint tells which way the normal should point. An empty one, as in the test of finding the
  // plane, leaves that to the triangulator.
  std::vector<PolygonTriangle> Triangulate(Vec3f hint = kUp) const {
    std::vector<PolygonTriangle> triangles;
    EXPECT_TRUE(TriangulatePolygon(points, loops, hint, [&](const PolygonTriangle& triangle) {
      triangles.push_back(triangle);
    }));
    return triangles;
  }

  std::vector<Vec3f> points;
  std::vector<int32_t> loops;
};

std::vector<Indices> IndicesOf(const std::vector<PolygonTriangle>& triangles) {
  std::vector<Indices> indices;
  for (const auto& [corners, convex] : triangles) {
    indices.push_back({corners[0].index, corners[1].index, corners[2].index});
  }
  return indices;
}

// Positive when a, b, c turn counterclockwise, and so when c lies to the left of the line from a
// to b.
double SignedArea(Point2 a, Point2 b, Point2 c) {
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

double SignedArea(const PolygonTriangle& triangle, const Plane& plane = {}) {
  const auto& [a, b, c] = triangle.corners;
  return SignedArea(plane.Flatten(a.point), plane.Flatten(b.point), plane.Flatten(c.point));
}

// The even-odd rule by brute force. Sets `near` when `p` is too close to the line of an edge for
// rounded coordinates to settle its side.
bool Encloses(std::span<const Point2> outline, Point2 p, bool& near) {
  bool inside = false;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Point2 a = outline[i];
    const Point2 b = outline[(i + 1) % outline.size()];
    const double area = SignedArea(a, b, p);
    // The area is half the edge's length times the distance from its line, so this rejects points
    // within about 4e-5 of the line, even beyond the ends of the edge. An edge of no length
    // compares 0 with 0 and rejects nothing.
    near |= std::abs(area) < 2e-5 * (std::abs(b.x - a.x) + std::abs(b.y - a.y));
    // Counts edges that cross the ray to the right of the point. Comparing both ends with the same
    // sign gives a corner at exactly this height to one side, so it is not counted twice, and
    // level edges are skipped.
    if ((a.y > p.y) != (b.y > p.y) && (area > 0) == (b.y > a.y)) inside = !inside;
  }
  return inside;
}

// Checks a shape within [0, 10] x [0, 10]: its triangles all turn one way, and cover a sample point
// once when it is inside and never otherwise.
void ExpectExactCover(const Shape& shape, const Plane& plane, std::mt19937& random) {
  std::vector<std::array<Point2, 3>> triangles;
  double clockwise = 0;
  double counterClockwise = 0;
  for (const PolygonTriangle& triangle : Input(shape, plane).Triangulate(plane.Normal())) {
    const auto& [a, b, c] = triangle.corners;
    triangles.push_back({plane.Flatten(a.point), plane.Flatten(b.point), plane.Flatten(c.point)});
    const double area = SignedArea(triangle, plane);
    (area < 0 ? clockwise : counterClockwise) += std::abs(area);
  }
  ASSERT_LT(std::min(clockwise, counterClockwise), 1e-3);

  std::uniform_real_distribution<double> coordinate(0, 10);
  for (int sample = 0; sample < 40; ++sample) {
    const Point2 p{coordinate(random), coordinate(random)};
    bool near = false;
    int enclosing = 0;
    for (const Outline& outline : shape) enclosing += Encloses(outline, p, near);
    int covering = 0;
    for (const auto& triangle : triangles) covering += Encloses(triangle, p, near);
    // Both the loops and the triangles can set the flag, so the sample can be dropped only after
    // both have been counted.
    if (near) continue;
    // The left side is the plain number of triangles, so an overlap shows up as 2 and fails even
    // where the point is inside.
    ASSERT_EQ(covering, enclosing % 2) << "at " << p.x << ", " << p.y;
  }
}

void ExpectExactCoverInEveryPlane(const Shape& shape, std::mt19937& random) {
  // The third plane mirrors the shape as seen from above, and the sixth is tilted against all
  // three axes. The braces are evaluated from left to right, so the two random angles are drawn in
  // a fixed order.
  const std::array<Plane, 9> planes = {
      Plane{},
      Plane{{0, 1, 0}, {-1, 0, 0}},
      Plane{{1, 0, 0}, {0, -1, 0}},
      Plane{{0, 1, 0}, {0, 0, 1}},
      Plane{{-1, 0, 0}, {0, 0, -1}},
      Plane{{2. / 3, 2. / 3, 1. / 3}, {-2. / 3, 1. / 3, 2. / 3}},
      Turned(std::numbers::pi / 4),
      Turned(std::uniform_real_distribution<double>(0, 7)(random)),
      Turned(std::uniform_real_distribution<double>(0, 2e-6)(random)),  // runs all but level
  };
  for (size_t i = 0; i < planes.size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(ExpectExactCover(shape, planes[i], random)) << "plane " << i;
  }
}

Outline Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Corners lie around (5, 5). A step of -1 runs clockwise, and a larger one skips corners: 5
// corners with step 2 give a five-pointed star that crosses itself.
Outline RegularPolygon(int corners, double radius, int step = 1) {
  Outline outline;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * std::numbers::pi * i * step / corners;
    outline.push_back({5 + radius * std::cos(angle), 5 + radius * std::sin(angle)});
  }
  return outline;
}

enum class Family { Scribbles, Staircases, Rectangles };

// On a grid, shared vertices, repeated points and collinear overlaps are the rule.
Shape RandomShape(Family family, bool onGrid, std::mt19937& random) {
  const auto coordinate = [&] {
    // The grid has six values, 0, 2, 4, 6, 8 and 10, so that different loops often meet in the
    // same coordinates.
    return onGrid ? 2.0 * static_cast<double>(random() % 6)
                  : std::uniform_real_distribution<double>(0, 10)(random);
  };
  Shape shape(2 + random() % 3);
  for (Outline& outline : shape) {
    // Two points are enough for a rectangle, because the step below adds a corner after each. The
    // other families draw 3 to 7 points.
    outline.resize(family == Family::Rectangles ? 2 : 3 + random() % 5);
    for (Point2& p : outline) p = {coordinate(), coordinate()};
    if (family == Family::Scribbles) continue;
    Outline stairs;
    for (size_t i = 0; i < outline.size(); ++i) {
      stairs.push_back(outline[i]);
      // Each point is followed by one at its own height below or above the next, so all edges run
      // along the axes. The points (2, 4) and (6, 8) become (2, 4), (6, 4), (6, 8), (2, 8).
      stairs.push_back({outline[(i + 1) % outline.size()].x, outline[i].y});
    }
    outline = stairs;
  }
  return shape;
}

TEST(Triangulator, CutsAConvexLoopIntoAZigZagInItsOwnOrder) {
  const std::vector<std::vector<Indices>> expected = {
      {{0, 1, 2}},
      {{0, 1, 3}, {1, 2, 3}},
      {{0, 1, 4}, {1, 2, 4}, {4, 2, 3}},
      {{0, 1, 5}, {1, 2, 5}, {5, 2, 4}, {2, 3, 4}},
  };
  for (const std::vector<Indices>& zigZag : expected) {
    // A convex loop of n corners gives n - 2 triangles.
    const int corners = static_cast<int>(zigZag.size()) + 2;
    for (const int step : {1, -1}) {
      const auto triangles = Input({RegularPolygon(corners, 1, step)}).Triangulate();
      // The lists are the same for both directions, so the cut follows the order of the loop and
      // is not turned to suit the hint.
      ASSERT_THAT(IndicesOf(triangles), ElementsAreArray(zigZag));
      EXPECT_EQ(triangles.back().fromConvexLoop, corners > 3);
    }
  }
}

TEST(Triangulator, ALoopThatFoldsBackAlongALineIsNotCutFromBothEnds) {
  const std::vector<Shape> shapes = {
      {{{9, 1}, {9, 9}, {9, 9}, {9, 1}, {9, 1}, {1, 1}, {1, 1}}},  // no inside at all
      {{{6, 9}, {9, 9}, {0, 9}, {0, 0}, {0, 0}}},                  // a triangle and a spike
  };
  std::mt19937 random;
  for (size_t i = 0; i < shapes.size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(ExpectExactCoverInEveryPlane(shapes[i], random)) << "shape " << i;
  }
  // Nor does a loop on one line, which keeps its cut.
  const auto flat = Input({{{1, 1}, {2, 2}, {4, 4}, {3, 3}}}).Triangulate();
  EXPECT_THAT(IndicesOf(flat), ElementsAre(Indices{0, 1, 3}, Indices{1, 2, 3}));
}

TEST(Triangulator, ALoopThatEndsOnRepeatedPointsHasItsClosingCornerSeen) {
  // A dart, concave at (5, 5): the corner between the last edge with a length and the first.
  const Shape dart = {{{5, 5}, {5, 1}, {5, 1}, {5, 1}, {9, 5}, {1, 9}, {5, 5}, {5, 5}}};
  std::mt19937 random;
  ExpectExactCoverInEveryPlane(dart, random);
}

TEST(Triangulator, SweepsARingInTheDirectionOfItsOuterLoop) {
  Shape ring = {Rectangle(0, 0, 10, 10), Rectangle(3, 3, 7, 7)};
  Input input(ring);
  // Points 0 to 3 are the outer corners and 4 to 7 those of the hole. The whole order is fixed
  // here, so a change in the sweep shows up even if the cover stays right.
  const std::vector<Indices> expected = {{4, 0, 1}, {1, 5, 4}, {7, 0, 4}, {6, 5, 1},
                                         {3, 7, 6}, {3, 0, 7}, {6, 2, 3}, {2, 6, 1}};
  EXPECT_EQ(IndicesOf(input.Triangulate()), expected);

  // A later count may be negated, and loops too short to enclose anything are passed over.
  input.loops[5] = -4;
  input.loops.insert(input.loops.end(), {2, 0, 6, 0});
  EXPECT_EQ(IndicesOf(input.Triangulate()), expected);

  // Only the outer loop is turned round, and all triangles turn with it: -(10 * 10 - 4 * 4) = -84.
  // The coordinates are small whole numbers, so the sum is exact.
  std::ranges::reverse(ring[0]);
  double area = 0;
  for (const PolygonTriangle& triangle : Input(ring).Triangulate()) area += SignedArea(triangle);
  EXPECT_EQ(area, -84);
}

TEST(Triangulator, CreatedPointsLieOnBothSegmentsOfTheirSource) {
  const Shape bowTie = {{{0, 0}, {8, 8}, {0, 8}, {8, 0}}};
  const Shape squares = {Rectangle(0, 0, 4, 4), Rectangle(1, 3, 9, 9)};
  // The bow tie crosses itself once, at (4, 4). The two squares cross twice, at (4, 3) and (1, 4).
  for (const auto& [shape, created] : {std::pair(bowTie, 1), std::pair(squares, 2)}) {
    const Input input(shape, {{1, 0, 0}, {0, 0.8, 0.6}});
    int32_t lowestIndex = 0;
    TriangulatePolygon(input.points, input.loops, kUp, [&](const PolygonTriangle& triangle) {
      for (const TriangleCorner& corner : triangle.corners) {
        lowestIndex = std::min(lowestIndex, corner.index);
        // A negative index marks a created point, and just those have a source. It names two
        // segments by their end points, each with the fraction at which the new point lies, and
        // both must lead to the same place.
        ASSERT_EQ(corner.source != nullptr, corner.index < 0);
        if (!corner.source) continue;
        for (const auto& [a, b, w] : corner.source->slots) {
          const Vec3f from = input.points[static_cast<size_t>(a)];
          const Vec3f to = input.points[static_cast<size_t>(b)];
          EXPECT_LT(Length(from + w * (to - from) - corner.point), 1e-5);
        }
      }
    });
    // Created points count down from -1, so the lowest index tells how many there are.
    EXPECT_EQ(lowestIndex, -created);
  }
}

TEST(Triangulator, FindsThePlaneWithoutAHint) {
  const Shape notch = {{{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}};
  const Shape bowTie = {{{0, 0}, {4, 4}, {0, 4}, {4, 0}}};  // its two lobes' normals cancel out
  for (const Plane& plane : {Plane{}, Plane{{0, 1, 0}, {0, 0, 1}}, Plane{{0, 0, 1}, {1, 0, 0}},
                             Plane{{0.6, 0.8, 0}, {0, 0, 1}}}) {
    // The notch takes a triangle of 4 out of a square of 16, which leaves 12. The bow tie has two
    // lobes of 4 each.
    for (const auto& [shape, expected] : {std::pair(notch, 12), std::pair(bowTie, 8)}) {
      double area = 0;
      for (const PolygonTriangle& triangle : Input(shape, plane).Triangulate({})) {
        // Without a hint the normal may point to either side, so the sign of the area is left out.
        area += std::abs(SignedArea(triangle, plane));
      }
      EXPECT_NEAR(area, expected, 1e-4);
    }
  }
}

TEST(Triangulator, DropsRepeatedPointsSpikesAndFlatLoops) {
  const Input input(
      {{{0, 0}, {4, 1}, {4, 1}, {9, 5}, {9, 5}, {4, 1}, {1, 4}}, {{5, 7}, {6, 7}, {8, 7}}});
  // The path to (9, 5) and back is a spike, and the second loop lies on the line y = 7. Corners 0,
  // 1 and 6 remain, and of the equal points 1, 2 and 5 the first is used.
  EXPECT_THAT(IndicesOf(input.Triangulate()), ElementsAre(Indices{6, 0, 1}));
}

TEST(Triangulator, RefusesMalformedInputWithoutEmitting) {
  const auto refuses = [](const std::vector<Vec3f>& points, const std::vector<int32_t>& loops) {
    // The callback fails the test, so a refusal that comes after some triangles have gone out is
    // caught as well.
    return !TriangulatePolygon(points, loops, kUp, [](const PolygonTriangle&) { ADD_FAILURE(); });
  };
  const Input ring({Rectangle(0, 0, 10, 10), Rectangle(3, 3, 7, 7)});
  // In order: an empty list, a loop that is too short with no other beside it, a negated first
  // count, too few indices, an index past the eight points, a negative index, and a count whose
  // negation does not fit in 32 bits.
  const std::vector<std::vector<int32_t>> lists = {
      {},
      {2, 0, 1},
      {-4, 0, 1, 2, 3},
      {4, 0, 1, 2},
      {3, 0, 1, 8},
      {3, 0, -1, 2},
      {3, 0, 1, 2, std::numeric_limits<int32_t>::min()}};
  for (const auto& loops : lists) EXPECT_TRUE(refuses(ring.points, loops));

  using Limits = std::numeric_limits<float>;
  // The largest float is finite itself, but the width from -max to max overflows, so testing the
  // single coordinates would not be enough.
  for (const float value : {Limits::quiet_NaN(), Limits::infinity(), Limits::max()}) {
    std::vector<Vec3f> points = ring.points;
    points[1].x = value;
    points[2].x = -value;
    EXPECT_TRUE(refuses(points, ring.loops)) << value;
  }
}

TEST(Triangulator, CoversGlyphsAndStars) {
  // The cases include rings within rings, where the innermost loop is filled again, bars whose
  // crossings are enclosed twice and so stay open, and stars that cross themselves.
  const std::vector<Shape> shapes = {
      {RegularPolygon(24, 5), RegularPolygon(16, 3, -1), RegularPolygon(8, 1)},
      {{{0, 0}, {2, 0}, {3, 3}, {7, 3}, {8, 0}, {10, 0}, {6, 10}, {4, 10}},
       {{4, 5}, {6, 5}, {5, 8}}},
      {{{0, 0}, {2, 0}, {2, 7}, {5, 2}, {8, 7}, {8, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}},
      {Rectangle(1, 0, 9, 10), Rectangle(3, 2, 7, 4), Rectangle(3, 6, 7, 8)},
      {Rectangle(0, 2, 10, 4), Rectangle(0, 6, 10, 8), Rectangle(2, 0, 4, 10),
       Rectangle(6, 0, 8, 10)},
      {RegularPolygon(5, 5, 2)},
      {RegularPolygon(12, 5, 5)},
  };
  std::mt19937 random;
  for (size_t i = 0; i < shapes.size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(ExpectExactCoverInEveryPlane(shapes[i], random)) << "shape " << i;
  }
}

TEST(Triangulator, CoversRandomCrossingLoops) {
  for (uint32_t seed = 0; seed < kSeeds; ++seed) {
    // The generator runs on through the families and grids of a seed, so a later case depends on
    // the earlier ones and cannot be repeated from its seed alone.
    std::mt19937 random(seed);
    for (const Family family : {Family::Scribbles, Family::Staircases, Family::Rectangles}) {
      for (const bool onGrid : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(
            ExpectExactCoverInEveryPlane(RandomShape(family, onGrid, random), random))
            << "seed " << seed << ", family " << static_cast<int>(family) << ", grid " << onGrid;
      }
    }
  }
}

}  // namespace
}  // namespace ZR
