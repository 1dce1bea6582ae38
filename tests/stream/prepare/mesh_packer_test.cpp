/*
 * Packs small meshes and decodes the resulting blobs to compare vertices, indices and elements
 * with the source. PackMeshElements checks the indices and fills a PackedMesh, LevelBlobWriter
 * turns that into one or more blobs, and the fixture joins and decodes them. Most meshes have
 * their points on a line, so that the x of a position names its point and a corner can be followed
 * through reordering and sharing.
 */
#include "stream/prepare/mesh_packer.h"

#include <gmock/gmock.h>

#include <map>
#include <numeric>
#include <random>
#include <set>

#include "stream/prepare/level_blob_writer.h"
#include "support/packed.h"
#include "support/stream_geometry.h"

namespace ZR::Store {
namespace {

using namespace Testing::Streamed;
using testing::ElementsAre;
using Testing::Packed;

constexpr uint32_t kOpaqueRed = 0xFF0000FF;
constexpr uint32_t kFaintRed = 0x800000FF;
// The bits of -1.0f, since a vertex keeps its value as an integer.
constexpr uint32_t kMinusOneBits = 0xBF800000;

// Point i lies at x = i, so that a vertex tells which point it came from.
MeshPayload PointsOnALine(uint32_t count, uint32_t flags = MeshFlags::kDefault) {
  MeshPayload mesh;
  for (uint32_t i = 0; i < count; ++i) mesh.points.push_back({static_cast<float>(i), 0, 0});
  mesh.flags = flags;
  return mesh;
}

std::vector<uint32_t> PointsOf(const Geometry& geometry, size_t kind) {
  std::vector<uint32_t> points;
  for (const uint32_t index : geometry.indices[kind]) {
    points.push_back(static_cast<uint32_t>(geometry.vertices[index].position[0]));
  }
  return points;
}

// One packer and one writer serve all the meshes of a test, as they do in a preparation.
class MeshPackerTest : public testing::Test {
 protected:
  // The contents of packed_ and writer_ stay as the previous mesh left them, so remains of one
  // mesh would show up in the next. A refused mesh throws and never gets to the writer.
  Geometry Pack(const MeshPayload& mesh) {
    bytes_.clear();
    blobSizes_.clear();
    if (!PackMeshElements(mesh, packed_)) throw std::runtime_error("the mesh was refused");
    writer_.Write(MeshKey{9}, mesh, packed_, [&](MeshBlobKind, ByteSpan blob) {
      bytes_.insert(bytes_.end(), blob.begin(), blob.end());
      blobSizes_.push_back(blob.size());
    });
    return DecodeLevelBlobs(bytes_);
  }

  PackedMesh packed_;
  LevelBlobWriter writer_;
  Bytes bytes_;
  std::vector<size_t> blobSizes_;
};

// Point 1 is used by no corner and is left out. The others are stored in point order, 0, 2, 3, so
// the corners 3, 0, 2 become 2, 0, 1. The 0xFFFF fills the three 16-bit indices up to a multiple
// of four bytes. The last three words are the element: first index 0, count 3, bits 3.
TEST_F(MeshPackerTest, ATriangleMatchesBytesWrittenByHand) {
  MeshPayload mesh = PointsOnALine(4, 0x0FFFFFFF);
  mesh.faceElements = {{3, 0, 2}};
  mesh.faceElementBits = {3};
  Pack(mesh);
  EXPECT_EQ(bytes_, Packed(81, 9, 0x30007, 3, 3, 0, 0, 1, 0, 0,             //
                           Vec3f{0, 0, 0}, Vec3f{2, 0, 0}, Vec3f{3, 0, 0},  //
                           std::array<uint16_t, 4>{2, 0, 1, 0xFFFF}, 0, 3, 3));
}

TEST_F(MeshPackerTest, SharesVerticesWithinAnElementByTheValuesOfTheirAttributes) {
  MeshPayload mesh = PointsOnALine(3);
  mesh.normals = {{0, 0, 1}, {-0.0f, 0, 1}, {0, 0, -1}};
  // Corners are pairs of point and normal. Normal 1 equals normal 0 because -0 compares equal to
  // 0, so corner 0,1 reuses vertex 0, while 1,2 needs a new vertex 3. The second element starts at
  // vertex 4 and shares nothing with the first, even for the same pair 0,0.
  mesh.faceElements = {{0, 0, 1, 0, 2, 0, /**/ 0, 1, 1, 2, 2, 0},
                       {0, 0, 1, 2, 2, 0, /**/ 0, 1, 1, 2, 2, 2}};
  const Geometry geometry = Pack(mesh);
  EXPECT_THAT(geometry.indices[kFaces], ElementsAre(0, 1, 2, 0, 3, 2, /**/ 4, 5, 6, 4, 5, 7));
  EXPECT_THAT(geometry.elements[kFaces], ElementsAre(Element{0, 6, 0}, Element{6, 6, 0}));
  EXPECT_EQ(geometry.flags, 0x10000012u);
}

TEST_F(MeshPackerTest, PolylinesBecomeSegmentsAndElementBitsStartOver) {
  MeshPayload mesh = PointsOnALine(6);
  // Segments come out as 0-1, 1-2 and 3-4 from the first element, none from the lone point 5, and
  // 4-5 from the last, which has no closing mark. Two marks in a row add nothing. With two bit
  // values for three elements, the third takes the first value, 4, again.
  mesh.lineElements = {{0, 1, 2, kPolylineEnd, kPolylineEnd, 3, 4, kPolylineEnd}, {5}, {4, 5}};
  mesh.lineElementBits = {4, 7};
  mesh.pointElements = {{5, 0}};
  const Geometry geometry = Pack(mesh);
  EXPECT_THAT(PointsOf(geometry, kLines), ElementsAre(0, 1, 1, 2, 3, 4, 4, 5));
  EXPECT_THAT(geometry.elements[kLines],
              ElementsAre(Element{0, 6, 4}, Element{6, 0, 7}, Element{6, 2, 4}));
  EXPECT_THAT(PointsOf(geometry, kPoints), ElementsAre(5, 0));
}

TEST_F(MeshPackerTest, AVertexWithoutAnAttributeHoldsMinusOne) {
  MeshPayload mesh = PointsOnALine(3);
  mesh.normals = {{0, 0, 1}};
  mesh.uvs = {{0.5f, 0.25f}};
  mesh.values = {kOpaqueRed, kFaintRed};
  mesh.faceElements = {{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}};
  // Line corners are pairs of point and value. The three corners make two segments, so index 0 is
  // point 0 without a value and index 3 is point 0 with value 0: one point as two vertices.
  mesh.lineElements = {{0, kNoIndex, 1, 0, 0, 0}};
  const Geometry geometry = Pack(mesh);
  const auto lineVertex = [&](size_t i) { return geometry.vertices[geometry.indices[kLines][i]]; };
  EXPECT_EQ(geometry.vertices[1], (Vertex{{1, 0, 0}, {0, 0, 1}, {0.5f, 0.25f}, kOpaqueRed}));
  EXPECT_EQ(lineVertex(0), (Vertex{{0, 0, 0}, {-1, -1, -1}, {-1, -1}, kMinusOneBits}));
  EXPECT_EQ(lineVertex(3), (Vertex{{0, 0, 0}, {-1, -1, -1}, {-1, -1}, kOpaqueRed}));
  EXPECT_EQ(geometry.flags, 0x70004472u) << "no vertex uses the faint colour";

  mesh.pointElements = {{2, 1}};
  EXPECT_TRUE(Pack(mesh).HasTransparency());
}

TEST_F(MeshPackerTest, RefusesIndicesOutsideTheArraysAndCutCorners) {
  const std::map<std::string, ElementList> faces = {
      {"point", {{2, 0, 0, 0}}},
      {"normal", {{0, 1, 0, 0}}},
      {"no normal", {{0, kNoIndex, 0, 0}}},
      {"uv", {{0, 0, 1, 0}}},
      {"value", {{0, 0, 0, 1}}},
      {"cut corner", {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0}}}};
  MeshPayload mesh = PointsOnALine(2);
  mesh.normals.resize(1);
  mesh.uvs.resize(1);
  mesh.values.resize(1);
  for (const auto& [name, elements] : faces) {
    mesh.faceElements = elements;
    EXPECT_FALSE(PackMeshElements(mesh, packed_)) << name;
  }
  // Without this the last bad face would still refuse the mesh, and the line cases would prove
  // nothing.
  mesh.faceElements = {};
  for (const ElementList& lines : {ElementList{{0, 0, 2, 0}}, ElementList{{0, 0, 1}}}) {
    mesh.lineElements = lines;
    EXPECT_FALSE(PackMeshElements(mesh, packed_));
  }
}

TEST_F(MeshPackerTest, RandomCornersComeBackWithOneVertexPerCombinationAndElement) {
  std::mt19937 random(3);
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  for (int round = 0; round < 20; ++round) {
    const uint32_t pointCount = 1 + below(30);
    MeshPayload mesh = PointsOnALine(pointCount);
    // Six entries hold at most three different normals, two uvs and two values, so different
    // indices often mean equal attributes, which must be merged. The set of combinations is keyed
    // by values for that reason.
    for (int i = 0; i < 6; ++i) {
      mesh.normals.push_back({0, static_cast<float>(below(3)), 1});
      mesh.uvs.push_back({0, static_cast<float>(below(2))});
      mesh.values.push_back(below(2));
    }
    std::vector<Vertex> expected;
    std::set<std::tuple<int, uint32_t, float, float, uint32_t>> combinations;
    for (int element = 0; element < 8; ++element) {
      mesh.faceElements.Add();
      for (uint32_t corners = 3 * (1 + below(40)); corners > 0; --corners) {
        const std::array corner = {below(pointCount), below(6), below(6), below(6)};
        mesh.faceElements.Extend(corner);
        const Vertex& vertex = expected.emplace_back(Vertex{{mesh.points[corner[0]].x, 0, 0},
                                                            {0, mesh.normals[corner[1]].y, 1},
                                                            {0, mesh.uvs[corner[2]].v},
                                                            mesh.values[corner[3]]});
        combinations.emplace(element, corner[0], vertex.normal[1], vertex.uv[1], vertex.value);
      }
    }

    const Geometry geometry = Pack(mesh);
    EXPECT_EQ(geometry.vertices.size(), combinations.size());
    ASSERT_EQ(geometry.indices[kFaces].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(geometry.vertices[geometry.indices[kFaces][i]], expected[i]);
    }
  }
}

TEST_F(MeshPackerTest, MoreThan65535VerticesGoUnindexedInChunks) {
  // A chunk holds 10922 bare positions, and takes along a rest of less than half as many.
  constexpr size_t kChunk = 12 + 10922 * 12;
  constexpr size_t kHeader = 44 + 2 * 12;
  const auto pack = [&](uint32_t vertexCount) {
    MeshPayload mesh = PointsOnALine(vertexCount);
    // Counts down from vertexCount - 1 to 3, so each point is used once and a vertex order other
    // than that of the corners would be noticed.
    std::vector<uint32_t> rest(vertexCount - 3);
    std::iota(rest.rbegin(), rest.rend(), 3);
    mesh.faceElements = {{2, 1, 0}};
    mesh.pointElements.Add(rest);
    const Geometry geometry = Pack(mesh);
    EXPECT_THAT(PointsOf(geometry, kFaces), ElementsAre(2, 1, 0));
    EXPECT_EQ(PointsOf(geometry, kPoints), rest);
    return geometry.indexed;
  };

  EXPECT_TRUE(pack(65535));
  EXPECT_FALSE(pack(65536));
  // A rest of 5460 is less than half of 10922 and makes the sixth chunk longer; at 5461, exactly
  // half, it gets a seventh chunk with 12 header bytes of its own.
  pack(6 * 10922 + 5460);
  EXPECT_THAT(blobSizes_,
              ElementsAre(kHeader, kChunk, kChunk, kChunk, kChunk, kChunk, kChunk + 5460 * 12));
  pack(6 * 10922 + 5461);
  EXPECT_THAT(blobSizes_,
              ElementsAre(kHeader, kChunk, kChunk, kChunk, kChunk, kChunk, kChunk, 12 + 5461 * 12));
}

}  // namespace
}  // namespace ZR::Store
