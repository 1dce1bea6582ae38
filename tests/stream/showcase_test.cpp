// One model with every kind of entity, through a file and through a reluctant viewer.

#include "support/image_files.h"
#include "support/noise.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

// The corners of an instance's triangles, line segments and points, in the stream's space.
using Corners = std::array<std::vector<Vec3d>, 3>;

// Each primitive is a range of points, and its corners are copied in order, so a point shared by
// two primitives appears twice.
template <typename Primitives>
std::vector<Vec3d> Flatten(const Primitives& primitives) {
  std::vector<Vec3d> corners;
  for (const auto& primitive : primitives) {
    for (const Streamed::Point& point : primitive) corners.push_back(LoadVec3(point.data()));
  }
  return corners;
}

// The points are one flat list, so they are wrapped in an array of one to give Flatten the two
// levels that it walks. The order of the three lists is the index by which ExpectGeometry compares
// them.
Corners CornersOf(const Streamed::PlacedInstance& placed) {
  return {Flatten(placed.triangles), Flatten(placed.lines), Flatten(std::array{placed.points})};
}

class ShowcaseTest : public StreamFixture {
 protected:
  // The appearance goes first: the mesh and the styled instance name its materials, map and clip
  // region by key.
  ShowcaseTest() {
    InsertAppearance();
    InsertGeometry();
    for (const uint32_t priority : {5u, 0u, 9u, 0xFFFFFFFFu, 0u}) {
      // The sizes run from 150,001 to 150,006, and all but one are no multiple of 4, so that
      // padding is needed. The seed for 0xFFFFFFFF wraps to 0. The two items of priority 0 get the
      // same bytes, and must still arrive under keys of their own.
      const Bytes bytes = Noise(150'001 + priority % 7, priority + 1);
      const auto size = static_cast<uint32_t>(bytes.size());
      data_.emplace_back(model.InsertKeyedData(size, bytes.data(), priority).id, bytes);
    }
    model.SetView({.projection = Projection::Orthographic, .position = {1, 2, 3}, .width = 7});
  }

  void InsertAppearance() {
    small_ = model.InsertRgbImage(8, 8, smallPixels_);
    // The same pixels again: ExpectAppearance wants this image to arrive as an alias of small_.
    // The textured material names the duplicate, not the original.
    duplicate_ = model.InsertRgbImage(8, 8, smallPixels_);
    file_ = model.InsertEncodedImage(png_, ImageFormat::Png);
    large_ = model.InsertGreyImage(300, 300, Noise(300 * 300));
    pattern_ = model.InsertLinePattern({.length = 2, .units = {1, 0, 1}});
    red_ = model.InsertColourMaterial({1, 0, 0, 1});
    textured_ = model.InsertTexturedMaterial(
        {.diffuseTextures = {{duplicate_, model.InsertMatrix(At({1, 1, 0}))}, {file_}},
         .linePattern = pattern_});
    // Only the second specular slot is filled. The large image hangs on a chain: the styled
    // instance names the map, the map this material, and the material the image.
    FullMaterial full{.roughnessFactor = 0.25f};
    full.specularTextures[1].image = large_;
    full_ = model.InsertFullMaterial(full);
    map_ = model.InsertMaterialMap(std::array{MaterialRun{0, 1, full_}});
    const PolyPolygonKey loop = model.InsertPolyPolygon(
        std::array{3u}, std::array<Vec3f, 3>{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    clip_ = model.InsertClipRegion(std::array{ClipItem{.polyPolygons = {loop}, .option1 = 1}});
  }

  void InsertGeometry() {
    TestMesh mixed = TestMesh::Triangle();
    mixed.record.lineElements = {{0, 1, 2}};
    mixed.record.pointElements = {{2}};
    mixed.record.faceMaterial = textured_;
    const MeshKey mixedKey = model.InsertMesh(mixed);
    // The line through points 0, 1 and 2 comes back as two segments, so the middle point appears
    // twice among four corners. The point element names vertex 2, which is {0, 1, 0}.
    const Corners mixedCorners{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                {{0, 1, 0}}}};
    // Of the three kinds, faces, lines and points, only the lines get a material from the
    // instance. The attribute is 1 << 40 because a value cut to 32 bits would arrive as 0.
    styled_ = model.InsertInstance({.mesh = mixedKey,
                                    .materials = {kNoMaterial, red_, kNoMaterial},
                                    .materialMaps = {map_},
                                    .flags = 0,
                                    .modifiers = 0x40,
                                    .clipRegion = clip_,
                                    .attribute = {.data64 = 1ull << 40, .kind = 3}});
    expected_[styled_.id] = mixedCorners;

    const TestMesh grid = TestMesh::Grid(8);
    const TestMesh copy = grid.Translated({100, 0, 0});
    // The grid is inserted before its shifted copy, as ExpectGeometry wants the copy to be derived
    // from the grid and not the other way round.
    base_ = model.InsertMesh(grid);
    derived_ = model.InsertMesh(copy);
    PlaceGrid(derived_, copy, {0, 50, 0}, 2);
    // No mesh level is set in these tests, so the first entry of the selector, the grid, is the
    // geometry to expect.
    PlaceGrid(model.InsertMeshSelector(std::array{base_, mixedKey}), grid, {0, 0, 9}, 1);
    // 257 points a side make 66,049, more than a 16-bit index can name, and the geometry is
    // expected to come without indices.
    const TestMesh huge = TestMesh::Grid(257);
    huge_ = model.InsertMesh(huge);
    PlaceGrid(huge_, huge, {-300, 0, 0}, 1);
    for (int i = 0; i < 200; ++i) PlaceGrid(base_, grid, {10.0 * i, -20, 0}, 0.5);
  }

  // Places the mesh and notes where its corners must end up, under the new instance's id. Lines
  // and points stay empty, so ExpectGeometry also checks that none appear.
  void PlaceGrid(MeshKey key, const TestMesh& grid, Vec3d position, double scale) {
    std::vector<Vec3d>& corners = expected_[Place(key, position, scale).id][Streamed::kFaces];
    const auto indices = grid.record.faceElements.Indices();  // A point and a normal each.
    for (size_t i = 0; i < indices.size(); i += 2) {
      // Scale first, then position, in double: a point (100, 0, 0) at scale 2 and position (0, 50,
      // 0) is expected at (200, 50, 0).
      corners.push_back(grid.points[indices[i]].As<double>() * scale + position);
    }
  }

  void ExpectGeometry(const StreamReader& stream) const {
    const auto instances = stream.PlacedInstances();
    // With equal counts and a lookup of each placed key, no instance can be missing unnoticed. The
    // ASSERT leaves this method alone; ExpectEverything goes on with its other checks.
    ASSERT_EQ(instances.size(), expected_.size());
    for (const Streamed::PlacedInstance& placed : instances) {
      const auto near = [](Vec3d a, Vec3d b) { return Length(a - b) < 1e-3; };
      const Corners corners = CornersOf(placed);
      for (size_t kind = 0; kind < 3; ++kind) {
        // Besides the distance, this fails on another number or another order of corners.
        EXPECT_TRUE(std::ranges::equal(corners[kind], expected_.at(placed.key)[kind], near))
            << "instance " << placed.key << ", kind " << kind;
      }
    }
    const Streamed::ModelContent& content = stream.Content();
    EXPECT_EQ(content.meshes.at(derived_.id).base, base_.id);
    EXPECT_EQ(content.meshes.at(base_.id).derivedCount, 1u);
    EXPECT_FALSE(content.meshes.at(huge_.id).geometry->indexed);
  }

  void ExpectAppearance(const Streamed::ModelContent& content) const {
    const Streamed::Instance& styled = content.instances.at(styled_.id);
    // An unset material arrives as kAbsent, but an unset material map as 0.
    EXPECT_THAT(styled.materials, ElementsAre(kAbsent, red_.id, kAbsent));
    EXPECT_THAT(styled.materialMaps, ElementsAre(map_.id, 0, 0));
    EXPECT_EQ(std::tuple(styled.clipRegion, styled.flags, styled.modifiers),
              std::tuple(clip_.id, 0u, 0x40u));
    EXPECT_EQ(content.instanceAttributes.at(styled_.id).data64, 1ull << 40);
    EXPECT_EQ(content.clipRegions.at(clip_.id).at(0).flags, 1u);
    EXPECT_THAT(std::get<Streamed::Colour>(content.materials.at(red_.id)), ElementsAre(1, 0, 0, 1));
    EXPECT_EQ(std::get<Streamed::FullMaterial>(content.materials.at(full_.id)).roughnessFactor,
              0.25);
    EXPECT_EQ(std::get<Streamed::TexturedMaterial>(content.materials.at(textured_.id)).linePattern,
              pattern_.id);
    EXPECT_THAT(content.linePatterns.at(pattern_.id).units, ElementsAre(1, 0, 1));

    EXPECT_EQ(content.images.at(duplicate_.id).aliasOf, small_.id);
    EXPECT_EQ(content.images.at(small_.id).full.value().bytes, smallPixels_);
    // The encoded file must arrive byte for byte, not as decoded pixels.
    EXPECT_EQ(content.images.at(file_.id).full.value().bytes, png_);
    EXPECT_EQ(content.images.at(large_.id).preview.value().width, 64u);
    EXPECT_TRUE(content.images.at(large_.id).full);
  }

  void ExpectEverything(const StreamReader& stream) const {
    ExpectGeometry(stream);
    const Streamed::ModelContent& content = stream.Content();
    ExpectAppearance(content);
    EXPECT_EQ(content.views.at(0).camera.value().width, 7);
    // By falling priority, the idle items last, and never the one that has to be asked for.
    EXPECT_THAT(content.keyedDataOrder,
                ElementsAre(kModelStructureData.id, data_[2].first, data_[0].first, data_[4].first,
                            data_[1].first));
    // Item 3 is left out: its priority 0xFFFFFFFF keeps it from being sent unasked.
    for (const size_t i : {0u, 1u, 2u, 4u}) {
      EXPECT_TRUE(content.keyedData.at(data_[i].first) == data_[i].second);
    }
    EXPECT_THAT(stream.Picture().missing, IsEmpty());
    EXPECT_EQ(model.GetUnreadableDataCount(), 0u);
  }

 private:
  // Initialised before the constructor's body, which inserts both.
  const Bytes smallPixels_ = TestImage::Gradient(8, 8, 3).pixels;
  const Bytes png_ = TestImage::Gradient(200, 200, 3).AsPng();
  ImageKey small_, duplicate_, file_, large_;
  LinePatternKey pattern_;
  MaterialKey red_, textured_, full_;
  MaterialMapKey map_;
  ClipRegionKey clip_;
  MeshKey base_, derived_, huge_;
  InstanceKey styled_;
  std::map<uint32_t, Corners> expected_;
  // In the order of the constructor's priorities, so data_[2] is the item of priority 9.
  // ExpectEverything relies on these positions.
  std::vector<std::pair<uint32_t, Bytes>> data_;
};

TEST_F(ShowcaseTest, FileHoldsEverything) {
  model.PrepareStream(0);
  const StreamReader stream = ReadStreamFile(model.GenerateZrs(folder / "out.zrs"));
  ExpectEverything(stream);
  // A file holds its records uncompressed, whereas the viewer below must get LZ4 blocks.
  EXPECT_EQ(stream.SeenWrappers().lz4Blocks, 0u);

  // The same again, also from the model's directory alone.
  Reopen(/*readOnly=*/true);
  // PrepareStream isn't called again, so what it made must have been kept in the directory.
  ExpectEverything(ReadStreamFile(model.GenerateZrs(folder / "again.zrs")));
}

TEST_F(ShowcaseTest, BudgetedRequestsToAReluctantViewerDeliverEverythingOnce) {
  model.PrepareStream(0);
  viewer.chunkSize = 1000;
  viewer.headerReserve = 8;
  viewer.footerReserve = 4;
  for (const size_t refuseEvery : {1u, 5u, 100'000u}) {
    SCOPED_TRACE(refuseEvery);
    // With 1 the remainder is always 0 and every chunk is refused; with 5 it is the 5th, the 10th
    // and so on; with 100,000 the stream ends before the first refusal. Even a viewer that refuses
    // each chunk must get everything in the end.
    viewer.accepts = [&] { return viewer.chunkCount % refuseEvery != 0; };
    Start(StreamControlFlags::kSynchronous | StreamControlFlags::kStreamCulled |
          StreamControlFlags::kStreamKeyedDataOnIdle);
    EXPECT_GT(StreamUntilIdle(), 4u);
    // That nothing came twice is the reader's part: it throws on a repeated entity.
    ExpectEverything(viewer.reader);
    EXPECT_GT(viewer.reader.SeenWrappers().lz4Blocks, 0u);

    // The word after the code tells how the request ended, and 1 stands for a refusal by the
    // viewer.
    const auto refused = [](const RawRecord& end) { return end.Word(1) == 1; };
    EXPECT_EQ(std::ranges::any_of(viewer.reader.RecordsOf('T'), refused), refuseEvery < 100);
  }
}

}  // namespace
}  // namespace ZR::Store
