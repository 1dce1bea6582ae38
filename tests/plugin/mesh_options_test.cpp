// Feature edges and levels of detail, which the driver leaves off, down to what a viewer receives.

#include <cstdlib>

#include "plugin/converter.h"
#include "standin/standin.h"
#include "support/plugin/conversion_test.h"
#include "support/stream_fixture.h"
#include "zr/store/cache.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Streamed::Colour;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::SizeIs;

using MeshOptions = ConversionTest;

// A model of one triangle, whose tessellation lies at the height of the level that was asked for.
struct LevelledModel : BrepModel {
  void Tessellate(const TessellationParameters& parameters) override {
    // The level serves as the height and as the width, so the box around the triangle ends at
    // (level, 1, level), and its size tells which level was streamed.
    const auto z = static_cast<double>(parameters.level);
    SetComputedTessellation(AddTess3D(
        {.points = {{0, 0, z}, {z, 0, z}, {0, 1, z}}, .faces = {{.triangles = {{0, 1, 2}}}}}));
  }
};

TEST_F(MeshOptions, ACubeOfBareTrianglesGetsItsEdgesAndSixSidesInTheirColours) {
  TriangleMesh cube;
  for (const Vec3d corner : Box3d{{0, 0, 0}, {10, 10, 10}}.Corners()) cube.points.push_back(corner);
  // Each pair of triangles is one side, split along a diagonal: 0, 2, 3 and 0, 3, 1 share the edge
  // from 0 to 3. This relies on Corners() numbering the corners so that the ends of a cube's edge
  // differ in one bit.
  cube.faces = {{.triangles = {{0, 2, 3},
                               {0, 3, 1},
                               {4, 5, 7},
                               {4, 7, 6},
                               {0, 1, 5},
                               {0, 5, 4},
                               {2, 6, 7},
                               {2, 7, 3},
                               {0, 4, 6},
                               {0, 6, 2},
                               {1, 3, 7},
                               {1, 7, 5}},
                 .style = AddColourStyle(1, 0, 0)},
                {.style = AddColourStyle(0, 0, 1)}};
  const Converted zrs = ConvertWith(AddModelFile({AddOccurrence("cube", AddPart({AddMesh(cube)}))}),
                                    {.featureEdges = true});

  const Streamed::PlacedInstance& placed = zrs.PlacedUnder("cube");
  EXPECT_THAT(placed.triangles, SizeIs(12));
  // Twelve triangles have 12 * 3 / 2 = 18 edges between them; the six diagonals lie within flat
  // sides and must not appear, which leaves 12. A diagonal would also fail the length check, at
  // about 14.1 instead of 10.
  ASSERT_THAT(placed.lines, SizeIs(12));
  for (const auto& [from, to] : placed.lines) {
    EXPECT_NEAR(Length(LoadVec3(to.data()) - LoadVec3(from.data())), 10, 1e-5);
  }
  EXPECT_THAT(placed.geometry->elements[Streamed::kLines],
              testing::AllOf(SizeIs(12), Each(Field(&Streamed::Element::bits, 4))));

  // The empty blue face keeps its place, and five of the sides come after it.
  std::vector<Colour> colours;
  for (const Streamed::MaterialRun& run :
       zrs.content.materialMaps.at(placed.instance.materialMaps[Streamed::kFaces]).runs) {
    // Each run must start where the one before it ended, so the runs cover the faces from 0 on
    // without a gap or an overlap.
    EXPECT_EQ(run.firstElement, colours.size());
    colours.insert(colours.end(), run.elementCount,
                   std::get<Colour>(zrs.content.materials.at(run.material)));
  }
  constexpr Colour kRed = {1, 0, 0, 1}, kBlue = {0, 0, 1, 1};
  // Seven faces: the first red side at 0, the empty blue one at 1, and the other five sides at 2
  // to 6.
  EXPECT_THAT(colours, ElementsAre(kRed, kBlue, kRed, kRed, kRed, kRed, kRed));
}

TEST_F(MeshOptions, EveryOccurrenceOfASharedPartStreamsEachLevelOfDetail) {
  auto& model = Add<LevelledModel>();
  model.brepData = AddBox().brepData;
  const Part& part = AddPart({model});
  Converter converter;
  converter.LoadHostSdk(logger, {plugin.hostModule, std::malloc, std::free});
  converter.SetModelFile(AddModelFile({AddOccurrence("a", part), AddOccurrence("b", part)}));
  ASSERT_TRUE(
      converter.ConvertToStore(folder / "work", {}, {.levelsOfDetail = true}, nullptr).Succeeded());

  Store::Cache cache = Store::Cache::Create();
  Store::Model stored = cache.CreateModel(folder / "work", /*readOnly=*/true);
  // The stored levels aren't in order of height: level 0 holds the tessellation made for a
  // parameter of 2, level 1 that for 1 and level 2 that for 5.
  for (const auto& [level, height] : {std::pair(0U, 2.0), {1, 1}, {2, 5}}) {
    // A new viewer for each level, as instances left from an earlier one would upset the count of
    // two.
    ReadingStreamer viewer;
    Store::StreamState state(stored, Store::StreamControlFlags::kSynchronous);
    state.SetMeshLevel(level);
    state.Stream(viewer, {.kind = Store::RequestKind::Digest});
    state.Stream(viewer, {.kind = Store::RequestKind::Stream});

    const std::vector<Streamed::PlacedInstance> placed = viewer.reader.PlacedInstances();
    ASSERT_THAT(placed, SizeIs(2));
    for (const Streamed::PlacedInstance& instance : placed) {
      EXPECT_THAT(BoxOf(instance).max, IsNear({height, 1, height})) << level;
    }
  }
}

}  // namespace
}  // namespace ZR::Testing
