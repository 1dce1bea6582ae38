/*
 * Checks DecodeTessFace against hand-written faces for the twelve triangle groups. A GroupCase
 * pairs a Face with the corners it must give, and ExpectDecodes decodes that face without colours,
 * with RGB and with RGBA, flattens the corners to plain words and compares them. The same table
 * serves three tests: each group alone, all groups joined in one face, and each face damaged in
 * seven ways. Since every sort of index has its own range of tens, a normal, texture position or
 * point that lands in the wrong place shows up in the failed comparison.
 */
#include "traversal/decoders/face_decoder.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

namespace ZR {
namespace {

using namespace TriangleGroup;
using testing::ElementsAre;
using Words = std::vector<uint32_t>;

// Marks a fan or strip that has a single normal, stored once ahead of its vertices: kOne | 4
// announces one normal and then four points.
constexpr uint32_t kOne = kSizeHasOneNormal;

// One face over 100 coordinates of each sort. Its arrays are exactly as long as they say.
struct Face {
  uint16_t groups = 0;
  // Read in the order of the groups. Triangles take one word, their count. Fans and strips take
  // the number of elements and then a vertex count for each, so {2, 2, 4} is two fans, of 2 and of
  // 4 vertices.
  Words sizes;
  // A point index is the position of its first coordinate, so point 30 covers coordinates 30 to 32
  // and 97 is the last valid one of 100.
  Words indices;
  uint32_t textureSets = 1;
  uint32_t dataStart = 0;
  std::vector<uint8_t> colours;
  bool hasAlpha = false;
  // Only the count told to the decoder; the array behind it keeps its 100 numbers.
  uint32_t normalCoordinates = 100;

  // Vertex v is (v, 100 + v, 200 + v), with alpha 50 + v.
  void Colour(uint8_t vertexCount, bool withAlpha) {
    hasAlpha = withAlpha;
    for (uint8_t v = 0; v < vertexCount; ++v) {
      for (int channel : {0, 100, 200}) colours.push_back(static_cast<uint8_t>(channel + v));
      if (withAlpha) colours.push_back(static_cast<uint8_t>(50 + v));
    }
  }

  Status Decode(FaceCorners& out) const {
    // Zeros will do, and one array can serve all three sorts, because the results compared are
    // indices and colours, not coordinates.
    const std::vector<double> numbers(100);
    const TessFaceData face{.usedGroups = groups,
                            .dataStart = dataStart,
                            .sizeCount = static_cast<uint32_t>(sizes.size()),
                            .sizes = sizes.data(),
                            .coloursHaveAlpha = hasAlpha,
                            .colourByteCount = static_cast<uint32_t>(colours.size()),
                            .colourBytes = colours.data(),
                            .textureSetCount = textureSets};
    const Tess3DData tess3D{.normalCoordinateCount = normalCoordinates,
                            .normals = numbers.data(),
                            .indexCount = static_cast<uint32_t>(indices.size()),
                            .indices = indices.data(),
                            .faceCount = 1,
                            .faces = &face,
                            .textureCoordinateCount = 100,
                            .textureCoordinates = numbers.data()};
    return DecodeTessFace(tess3D, {.coordinateCount = 100, .coordinates = numbers.data()}, 0, out);
  }
};

struct GroupCase {
  Face face;
  Words pairs;
  Words triples;
  // Vertices as stored, drawn or not: the fan case has 6, although its first fan of 2 draws
  // nothing. Colours are stored for all of them.
  uint8_t vertexCount;
  // For each corner of the output, the stored vertex whose colour it must carry. Every second
  // triangle of a strip is turned round to keep the winding, so 5 vertices give 1 2 0, then 2 1 3,
  // then 3 4 2.
  Words cornerVertices;
};

// Normals are in the tens, texture positions in the twenties, points in the thirties.
const std::vector<GroupCase> kGroupCases = {
    {{kTriangles, {1}, {10, 30, 11, 31, 12, 32}}, {10, 30, 11, 31, 12, 32}, {}, 3, {0, 1, 2}},
    {{kFans, {2, 2, 4}, {18, 38, 19, 39, 10, 30, 11, 31, 12, 32, 13, 33}},
     {10, 30, 11, 31, 12, 32, 10, 30, 12, 32, 13, 33},
     {},
     6,
     {2, 3, 4, 2, 4, 5}},
    {{kStrips, {1, 5}, {10, 30, 11, 31, 12, 32, 13, 33, 14, 34}},
     {11, 31, 12, 32, 10, 30, 12, 32, 11, 31, 13, 33, 13, 33, 14, 34, 12, 32},
     {},
     5,
     {1, 2, 0, 2, 1, 3, 3, 4, 2}},
    {{kOneNormalTriangles, {2}, {10, 30, 31, 32, 11, 33, 34, 35}},
     {10, 30, 10, 31, 10, 32, 11, 33, 11, 34, 11, 35},
     {},
     6,
     {0, 1, 2, 3, 4, 5}},
    {{kOneNormalFans, {kOne | 1, kOne | 4}, {10, 30, 31, 32, 33}},
     {10, 30, 10, 31, 10, 32, 10, 30, 10, 32, 10, 33},
     {},
     4,
     {0, 1, 2, 0, 2, 3}},
    {{kOneNormalStrips, {2, kOne | 3, 3}, {10, 30, 31, 32, 13, 33, 14, 34, 15, 35}},
     {10, 31, 10, 32, 10, 30, 14, 34, 15, 35, 13, 33},
     {},
     6,
     {1, 2, 0, 4, 5, 3}},
    {{kTexturedTriangles, {1}, {10, 20, 30, 11, 21, 31, 12, 22, 32}},
     {},
     {10, 20, 30, 11, 21, 31, 12, 22, 32},
     3,
     {0, 1, 2}},
    {{kTexturedFans, {1, 4}, {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
     {},
     {10, 20, 30, 11, 21, 31, 12, 22, 32, 10, 20, 30, 12, 22, 32, 13, 23, 33},
     4,
     {0, 1, 2, 0, 2, 3}},
    {{kTexturedStrips, {1, 4}, {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
     {},
     {11, 21, 31, 12, 22, 32, 10, 20, 30, 12, 22, 32, 11, 21, 31, 13, 23, 33},
     4,
     {1, 2, 0, 2, 1, 3}},
    {{kTexturedOneNormalTriangles, {1}, {10, 20, 30, 21, 31, 22, 32}},
     {},
     {10, 20, 30, 10, 21, 31, 10, 22, 32},
     3,
     {0, 1, 2}},
    {{kTexturedOneNormalFans, {1, kOne | 4}, {10, 20, 30, 21, 31, 22, 32, 23, 33}},
     {},
     {10, 20, 30, 10, 21, 31, 10, 22, 32, 10, 20, 30, 10, 22, 32, 10, 23, 33},
     4,
     {0, 1, 2, 0, 2, 3}},
    {{kTexturedOneNormalStrips, {1, kOne | 3}, {10, 20, 30, 21, 31, 22, 32}},
     {},
     {10, 21, 31, 10, 22, 32, 10, 20, 30},
     3,
     {1, 2, 0}},
};

Words Flatten(const std::vector<FaceCorners::Pair>& pairs) {
  Words words;
  for (const auto& pair : pairs) words.insert(words.end(), {pair.normal, pair.point});
  return words;
}

Words Flatten(const std::vector<FaceCorners::Triple>& triples) {
  Words words;
  for (const auto& t : triples) words.insert(words.end(), {t.normal, t.texture, t.point});
  return words;
}

void ExpectDecodes(const GroupCase& expected) {
  enum { kNone, kRgb, kRgba };
  for (int colouring : {kNone, kRgb, kRgba}) {
    SCOPED_TRACE(testing::Message() << "groups " << expected.face.groups << ", " << colouring);
    // Colour appends to the face, so each colouring starts from a fresh copy and the table itself
    // stays uncoloured.
    Face face = expected.face;
    Words colours;
    if (colouring != kNone) {
      face.Colour(expected.vertexCount, colouring == kRgba);
      for (uint32_t v : expected.cornerVertices) {
        // Red is in the lowest byte and alpha in the highest, 255 when none is stored. Vertex 2
        // has the bytes 2, 102, 202 and alpha 52, which gives 0x34CA6602, or 0xFFCA6602 without
        // alpha.
        colours.push_back((colouring == kRgba ? 50 + v : 255) << 24 | (0xC86400 + 0x010101 * v));
      }
    }

    FaceCorners out;
    ASSERT_EQ(face.Decode(out), Status::Ok);
    EXPECT_EQ(Flatten(out.pairs), expected.pairs);
    EXPECT_EQ(Flatten(out.triples), expected.triples);
    EXPECT_EQ(out.colours, colours);
  }
}

TEST(FaceDecoder, ExpandsEachOfTheTwelveGroups) {
  for (const GroupCase& group : kGroupCases) ExpectDecodes(group);
}

TEST(FaceDecoder, GroupsFollowOneAnotherInOneFace) {
  // The two leading 999s lie before dataStart; if they were read, every later index would shift by
  // two.
  GroupCase all{.face = {.indices = {999, 999}, .dataStart = 2}, .vertexCount = 0};
  const auto append = [](Words& to, const Words& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  for (const GroupCase& group : kGroupCases) {
    // The bits carry no order, so the table must list the groups in the order in which the decoder
    // takes them. Sizes and indices are simply joined in that order.
    all.face.groups |= group.face.groups;
    append(all.face.sizes, group.face.sizes);
    append(all.face.indices, group.face.indices);
    append(all.pairs, group.pairs);
    append(all.triples, group.triples);
    // Vertices are numbered through the whole face, so each group's numbers move up by the
    // vertices before it. The total is 51, and the highest colour byte, 200 + 50, still fits.
    for (uint32_t v : group.cornerVertices) all.cornerVertices.push_back(all.vertexCount + v);
    all.vertexCount += group.vertexCount;
  }
  ExpectDecodes(all);
}

// With no texture set a textured group holds pairs and must come out as pairs. With two sets a
// corner is normal, first texture, second texture, point; the second is skipped, and its 999 is
// accepted although it is out of range.
TEST(FaceDecoder, TexturedTrianglesFollowTheNumberOfTextureSets) {
  ExpectDecodes({{kTexturedTriangles, {1}, {10, 30, 11, 31, 12, 32}, 0},
                 {10, 30, 11, 31, 12, 32},
                 {},
                 3,
                 {0, 1, 2}});
  ExpectDecodes({{kTexturedTriangles, {1}, {10, 20, 999, 30, 11, 21, 999, 31, 12, 22, 999, 32}, 2},
                 {},
                 {10, 20, 30, 11, 21, 31, 12, 22, 32},
                 3,
                 {0, 1, 2}});
}

TEST(FaceDecoder, AcceptsWhatDrawsNothingAndNormalsThatMeanNothing) {
  FaceCorners out;
  EXPECT_EQ((Face{kTriangles, {}, {}}.Decode(out)), Status::Ok);
  // No triangles, then two fans of 0 and 1 vertices. The lone vertex uses up 10 and 30 but makes
  // no triangle.
  EXPECT_EQ((Face{kTriangles | kFans, {0, 2, 0, 1}, {10, 30}}.Decode(out)), Status::Ok);
  EXPECT_TRUE(out.pairs.empty());

  // With no normals at all, the normal index 999 is not held against the face, and its points are
  // still decoded.
  const Face face{.groups = kOneNormalTriangles,
                  .sizes = {1},
                  .indices = {999, 0, 3, 6},
                  .normalCoordinates = 0};
  EXPECT_EQ(face.Decode(out), Status::Ok);
  EXPECT_EQ(out.pairs.size(), 3U);
}

TEST(FaceDecoder, FailsWhenAnyArrayIsShortOrAnyOffsetIsOutside) {
  for (const GroupCase& group : kGroupCases) {
    // The table's indices all end with a point and its normals start at 10, so each damage hits
    // every group. The offset 0xFFFFFFFF would wrap round in a 32-bit sum. Setting the count bits
    // with |= leaves a one-normal mark on the last size in place.
    const std::vector<std::function<void(Face&)>> damages = {
        [](Face& face) { face.indices.pop_back(); },
        [](Face& face) { face.indices.back() = 99; },  // A point with one coordinate.
        [](Face& face) { face.dataStart = 0xFFFFFFFF; },
        [](Face& face) { face.sizes.front() = kSizeCountMask; },
        [](Face& face) { face.sizes.back() |= kSizeCountMask; },
        [](Face& face) { face.normalCoordinates = 9; },
        [&](Face& face) {
          face.Colour(group.vertexCount, false);
          face.colours.pop_back();
        },
    };
    for (size_t i = 0; i < damages.size(); ++i) {
      Face face = group.face;
      damages[i](face);
      FaceCorners out;
      EXPECT_EQ(face.Decode(out), Status::Error) << "group " << face.groups << ", damage " << i;
      // Corners found before the error may remain in the output, but never one with the bad point
      // 99.
      for (const auto& pair : out.pairs) EXPECT_LT(pair.point, 99U);
      for (const auto& triple : out.triples) EXPECT_LT(triple.point, 99U);
    }
  }

  FaceCorners out;
  // Texture index 100 is one past the end. With 0xFFFFFFFF texture sets, a corner's word count of
  // sets + 2 would wrap round to 1 in 32 bits.
  const Words triangle = {10, 20, 30, 11, 100, 31, 12, 22, 32};
  EXPECT_EQ((Face{kTexturedTriangles, {1}, triangle}.Decode(out)), Status::Error);
  EXPECT_EQ((Face{kTexturedTriangles, {1}, triangle, 0xFFFFFFFF}.Decode(out)), Status::Error);
}

// Fans and textured strips of the one-normal groups must carry the mark. Untextured strips are not
// in the list, since for them an unmarked strip has a normal at each point, as the table shows.
TEST(FaceDecoder, AnUnmarkedOneNormalElementFailsAndKeepsWhatCameBefore) {
  for (uint16_t group : {kOneNormalFans, kTexturedOneNormalFans, kTexturedOneNormalStrips}) {
    // One good triangle, then one unmarked element of 3 vertices. The nine zeros would be enough
    // for three full triples, so it is the absent mark that fails and not a short array.
    const Face face{static_cast<uint16_t>(kOneNormalTriangles | group),
                    {1, 1, 3},
                    {10, 30, 31, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    FaceCorners out;
    EXPECT_EQ(face.Decode(out), Status::Error);
    EXPECT_THAT(Flatten(out.pairs), ElementsAre(10, 30, 10, 31, 10, 32));
    EXPECT_TRUE(out.triples.empty());
  }
}

}  // namespace
}  // namespace ZR
