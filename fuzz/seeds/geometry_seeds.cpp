/*
 * Turns small meshes, markup instructions and polygon loops into the sections that the face,
 * markup and triangulator inputs consist of. Meshes and markup pass through the StandIn writers
 * first, while polygons are written directly as arrays. Each seed is the result of one
 * JoinSections call, and the order of its arguments has to agree with fuzz/inputs.h.
 */
#include "fuzz/inputs.h"
#include "fuzz/sections.h"
#include "fuzz/seeds/seeds.h"
#include "standin/standin.h"

namespace ZR::Fuzz {
namespace {

using namespace StandIn;

const std::vector<Vec3d> kTriangle = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
const std::vector<Vec3d> kSquare = {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}};

// Takes the first face only. Of the coordinates, normals and texture coordinates just the counts
// are kept, because the face fuzzer fills those arrays with zeros. The counts are narrowed to a
// byte, so a mesh for a seed must stay at 255 numbers or fewer in each.
Bytes FaceSeed(const Tess3D& tess) {
  const TessFace& face = tess.faces.front();
  const FaceSettings settings{
      .usedGroups = face.usedGroups,
      .coloursHaveAlpha = face.coloursHaveAlpha,
      .coordinateCount = static_cast<uint8_t>(tess.coordinates.size()),
      .normalCoordinateCount = static_cast<uint8_t>(tess.normals.size()),
      .textureCoordinateCount = static_cast<uint8_t>(tess.textureCoordinates.size()),
      .dataStart = face.dataStart,
      .wireStart = face.wireStart,
      .textureSetCount = face.textureSetCount};
  return JoinSections({BytesOf(settings), AsBytes(face.sizes), AsBytes(tess.indices),
                       face.colourBytes, AsBytes(face.wireSizes), AsBytes(tess.wireIndices)});
}

Bytes MarkupSeed(const MarkupWriter& writer) {
  return JoinSections({AsBytes(writer.Result().codes), AsBytes(writer.Result().coordinates)});
}

}  // namespace

Seeds FaceSeeds() {
  TriangleMesh mesh{.points = kSquare,
                    .faces = {{.triangles = {{0, 1, 2}, {0, 2, 3}}, .wires = {{0, 1, 2}, {2, 3}}}}};
  Seeds seeds = {FaceSeed(AddTess3D(mesh))};

  mesh.normals.assign(kSquare.size(), {0, 0, 1});
  mesh.uvs.resize(kSquare.size());
  mesh.colours.resize(kSquare.size());
  // A reference, so that the edits below reach the tessellation itself. The seed pushed next
  // already has its own copy of the bytes.
  Tess3D& tess = AddTess3D(mesh);
  seeds.push_back(FaceSeed(tess));

  // The writer's layout is replaced by hand, groups and sizes together, because the sizes are read
  // according to the groups.
  tess.faces.front().usedGroups = TriangleGroup::kStrips | TriangleGroup::kOneNormalFans;
  tess.faces.front().sizes = {1, 3, 1, 3 | kSizeHasOneNormal};
  // The array keeps its length, and 3 is in range wherever it is read: as a point or normal offset
  // it names number 3 / 3 = 1, and as a texture offset number 3 / 2 = 1.
  tess.indices.assign(tess.indices.size(), 3);
  seeds.push_back(FaceSeed(tess));
  return seeds;
}

Seeds MarkupSeeds() {
  Seeds seeds = {
      MarkupSeed(MarkupWriter().Colour(0).Polyline(kSquare).Triangles(kTriangle).Polygon(kSquare)),
      MarkupSeed(MarkupWriter().Fill(0, {kSquare, kTriangle}).Font(3).Label("A0")),
      MarkupSeed(MarkupWriter()
                     .Instruction(MarkupOp::LineWidth, {}, {2})
                     .Instruction(MarkupOp::LineStipple, {1})
                     .Instruction(MarkupOp::Symbol, {}, {1, 2, 3})
                     .Instruction(MarkupOp::Cylinder, {}, {1, 2, 3})
                     .Instruction(MarkupOp::Points, {}, {1, 2, 3}))};
  // One seed for each mode, with the matrix pushed and popped inside it, so that what is opened
  // last is closed first.
  for (const MarkupOp mode : {MarkupOp::FaceView, MarkupOp::FrameDraw, MarkupOp::FixedSize}) {
    seeds.push_back(MarkupSeed(MarkupWriter()
                                   .BeginMode(mode, {1, 2, 3})
                                   .PushMatrix({})
                                   .Polyline(kTriangle)
                                   .PopMatrix()
                                   .EndMode(mode)));
  }
  return seeds;
}

Seeds TriangulatorSeeds() {
  // Points 0 to 3 are the corners of a square, 4 to 6 lie inside it, and 7 lies on its right edge.
  const std::vector<GridPoint> grid = {{0, 0}, {9, 0}, {9, 9}, {0, 9},
                                       {2, 2}, {6, 3}, {4, 7}, {9, 4}};
  std::vector<Vec3f> points;
  points.reserve(grid.size());
  for (const GridPoint point : grid) {
    // The height is half of x, so the Vec3f points lie in a tilted plane, unlike the flat grid.
    points.push_back(Vec3d{1. * point.x, 1. * point.y, .5 * point.x}.As<float>());
  }

  // A loop is its length followed by that many point indices.
  const std::vector<int8_t> convex = {4, 0, 1, 2, 3};
  // Visiting the corners as 0, 2, 1, 3 makes the two diagonals cross.
  const std::vector<int8_t> bowTie = {4, 0, 2, 1, 3};
  // The second loop has its length negated: -3, then the three inner points.
  const std::vector<int8_t> holed = {4, 0, 1, 2, 3, -3, 4, 5, 6};
  // Loops of 5 and 4 points that cross and share point 7.
  const std::vector<int8_t> tangled = {5, 0, 7, 3, 1, 6, 4, 4, 2, 5, 7};
  Seeds seeds;
  for (const std::vector<int8_t>& loops : {convex, bowTie, holed, tangled}) {
    seeds.push_back(JoinSections({BytesOf(PolygonSettings{}), AsBytes(loops), AsBytes(points)}));
    seeds.push_back(
        JoinSections({BytesOf(PolygonSettings{.onGrid = 1}), AsBytes(loops), AsBytes(grid)}));
  }
  return seeds;
}

}  // namespace ZR::Fuzz
