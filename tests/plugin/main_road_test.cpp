// The sample scenes, through the exported functions and back through the strict readers.

#include <algorithm>
#include <map>
#include <set>

#include "plugin/passes.h"
#include "sample/scenes/scenes.h"
#include "standin/standin.h"
#include "support/plugin/conversion_test.h"

namespace ZR::Testing {
namespace {

using Streamed::Colour;
using testing::Contains;
using testing::ElementsAre;
using testing::IsSupersetOf;

using MainRoad = ConversionTest;

// By the divergence theorem: it is the body's only when every triangle faces outward.
double VolumeOf(const Streamed::PlacedInstance& placed) {
  double sixfold = 0;
  for (const auto& [a, b, c] : placed.triangles) {
    // Each term is six times the signed volume of the tetrahedron that the triangle spans with the
    // origin. A triangle wound the wrong way subtracts its share, so one flipped face is enough to
    // miss the 1000 expected of the cube.
    sixfold += Dot(LoadVec3(a.data()), CrossProduct(LoadVec3(b.data()), LoadVec3(c.data())));
  }
  return sixfold / 6;
}

TEST_F(MainRoad, TheCubeArrivesWholeWithItsTreeIdRecordsAndView) {
  const Entity modelFile = Sample::BuildCube();
  const Converted zrs = Convert(modelFile);

  // Fatal, because the rest of the test reads this one instance and a failed lookup would hide the
  // real cause.
  ASSERT_EQ(zrs.placed.size(), 1u);
  const Streamed::PlacedInstance& cube = zrs.PlacedUnder("cube");
  EXPECT_THAT(cube, Spans({0, 0, 0}, {10, 10, 10}));
  // Six square faces give two triangles each, and a cube has twelve edges with one line each.
  EXPECT_EQ(cube.triangles.size(), 12u);
  EXPECT_EQ(cube.lines.size(), 12u);
  EXPECT_NEAR(VolumeOf(cube), 1000, 1e-6);
  EXPECT_EQ(zrs.MaterialOf(cube), (Colour{1, 0, 0, 1}));
  EXPECT_EQ(cube.instance.flags, 7u);

  const TreeAssembly& node = zrs.tree.root.Named("cube");
  EXPECT_EQ(zrs.tree.root.unitScale, 1);
  // The node refers to geometry by the id of an item in its part, so both ends must carry the same
  // number.
  EXPECT_EQ(node.references[0].target, node.Part().items.at(0).id);
  const Entity occurrence = StandIn::Get<StandIn::ModelFile>(modelFile).occurrences[0];
  EXPECT_THAT(zrs.idRecords,
              Contains(testing::FieldsAre(occurrence.handle, 0u, node.id, testing::_)));

  const Streamed::Camera camera = zrs.content.views.at(0).camera.value();
  // The length of the diagonal of a 10 by 10 by 10 box: the root of 100 + 100 + 100.
  const double diagonal = std::sqrt(300.0);
  EXPECT_EQ(camera.projection, 2u);
  EXPECT_THAT(LoadVec3(camera.target.data()), IsNear({5, 5, 5}));
  // The three factors form a vector of length one, so the camera stands exactly one diagonal away
  // from the centre of the box. The tolerance is wider than for the target because the factors are
  // rounded.
  EXPECT_THAT(
      LoadVec3(camera.position.data()),
      IsNear(Vec3d{5, 5, 5} + diagonal * Vec3d{-0.90692264, -0.36642054, 0.20791169}, 1e-4));
  EXPECT_NEAR(camera.width, diagonal, 1e-9);
}

// Sharing is tested by the mesh key, and what must differ by the rest of each instance. A hidden
// occurrence is still written and still has a node: it is marked as not shown in both places, not
// left out.
TEST_F(MainRoad, OccurrencesOfOnePartShareItsMeshButNotItsPlaceColourOrVisibility) {
  const Converted zrs = Convert(Sample::BuildShowcase());
  const auto& plain = zrs.PlacedUnder("plain block");
  const auto& turned = zrs.PlacedUnder("turned block");
  const auto& hidden = zrs.PlacedUnder("hidden block");

  EXPECT_EQ(turned.instance.mesh, plain.instance.mesh);
  EXPECT_THAT(plain, Spans({0, 0, 5}, {4, 2, 6}));
  // A quarter turn takes x to y and y to -x, then comes a shift by 10 in x. The corner (4, 2) of
  // the plain block thus lands on (10 - 2, 4) = (8, 4), and the height of 5 comes from the
  // assembly above.
  EXPECT_THAT(turned, Spans({8, 0, 5}, {10, 4, 6}));
  EXPECT_EQ(zrs.MaterialOf(plain), (Colour{1, 0, 0, 1}));
  EXPECT_EQ(zrs.MaterialOf(turned), (Colour{0, 0, 1, 1}));
  EXPECT_EQ(turned.instance.flags, 7u);
  EXPECT_EQ(hidden.instance.flags, 0u);
  EXPECT_FALSE(zrs.tree.root.Named("hidden block").shown);
}

TEST_F(MainRoad, TheShowcaseKeepsItsColoursMaterialsWiresAndPoints) {
  const Converted zrs = Convert(Sample::BuildShowcase());

  std::vector<Colour> faceColours;
  // Each run of the map names a material by key. The runs are compared in their order, and
  // std::get throws if one of them leads to anything but a plain colour.
  for (const auto& run :
       zrs.content.materialMaps.at(zrs.PlacedUnder("face colours").instance.materialMaps[0]).runs) {
    faceColours.push_back(std::get<Colour>(zrs.content.materials.at(run.material)));
  }
  EXPECT_THAT(faceColours, ElementsAre(Colour{1, 1, 0, 1}, Colour{0, 1, 1, 1}));

  // The set drops repeated corners and sorts the rest, so the expected values stand in ascending
  // order and say nothing of the order of the vertices.
  std::set<uint32_t> cornerColours;
  for (const auto& vertex : zrs.PlacedUnder("vertex colours").geometry->vertices)
    cornerColours.insert(vertex.value);
  EXPECT_THAT(cornerColours, ElementsAre(0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF));

  const auto& textured = zrs.PlacedUnder("textured");
  const auto& slot = zrs.MaterialOf<Streamed::TexturedMaterial>(textured).textures[0].at(0);
  EXPECT_TRUE(textured.geometry->HasUvs());
  EXPECT_TRUE(zrs.content.images.at(slot.image).full);

  const auto& brass = zrs.MaterialOf<Streamed::FullMaterial>(zrs.PlacedUnder("brass"));
  EXPECT_EQ(brass.baseColour, (Colour{0.75, 0.5, 0.25, 1}));
  EXPECT_EQ(brass.roughnessFactor, 0.25);

  // The number picks one of several instances under the same node: here the wire comes first, then
  // the points, then the triad. Reordering these items in the scene breaks the lookups below.
  const auto& wire = zrs.PlacedUnder("construction", 0);
  EXPECT_THAT(wire, Spans({100, 20, 0}, {110, 30, 0}));
  const uint32_t pattern =
      zrs.MaterialOf<Streamed::TexturedMaterial>(wire, Streamed::kLines).linePattern;
  EXPECT_THAT(zrs.content.linePatterns.at(pattern).units, ElementsAre(1, 1, 0));

  const auto& points = zrs.PlacedUnder("construction", 1);
  EXPECT_THAT(points.points, ElementsAre(Streamed::Point{101, 25, 0}, Streamed::Point{102, 26, 0},
                                         Streamed::Point{103, 27, 0}));
  EXPECT_EQ(zrs.MaterialOf(points, Streamed::kPoints), (Colour{1, 0, 1, 1}));

  // The outer matcher goes over the lines and the inner one over the two ends of a line, so it is
  // enough that some line starts or ends at this point.
  const auto& triad = zrs.PlacedUnder("construction", 2);
  EXPECT_THAT(triad.lines, Contains(Contains(Streamed::Point{100, 20, 2})));

  EXPECT_THAT(zrs.PlacedUnder("post set", 1), Spans({2, 20, 0}, {3, 21, 6}));
  EXPECT_EQ(zrs.MaterialOf(zrs.PlacedUnder("post set", 1)), (Colour{0, 1, 0, 1}));
}

TEST_F(MainRoad, TheShowcaseTreeHasNamesMatricesAndAttributes) {
  const Converted zrs = Convert(Sample::BuildShowcase());
  EXPECT_EQ(zrs.tree.modelName, "showcase.cad");

  const TreeAssembly& blocks = zrs.tree.root.Named("blocks");
  // Three numbers each for the images of the x, y and z axes, then three for the shift. Here the
  // axes stay and the shift is 5 in z.
  EXPECT_EQ(blocks.matrix, (TreeMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5}));
  ASSERT_EQ(blocks.children.size(), 3u);
  const TreeAssembly& plain = blocks.children[0];
  const TreeAssembly& turned = blocks.children[1];
  EXPECT_EQ(turned.name, "turned block");
  // The matrix is relative to the parent node: it has the turn and the shift by 10, but not the 5
  // in z that the parent adds.
  EXPECT_EQ(turned.matrix, (TreeMatrix{0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0}));
  EXPECT_EQ(turned.shared, plain.shared);
  EXPECT_EQ(plain.Part().items.at(0).name, "block body");
  // The supplier's name has a letter outside ASCII, which must come through with its bytes
  // unchanged.
  EXPECT_THAT(AttributeTexts(plain.attributes), IsSupersetOf({"Supplier=Müller", "Count=3"}));

  const TreeAttributes& ofPart = plain.Part().attributes;
  // Counted and not just found, so that an attribute which is written twice fails here.
  EXPECT_EQ(std::ranges::count(ofPart, "Density", &TreeAttribute::title), 1);
  ASSERT_NE(FindAttribute(ofPart, "Density"), nullptr);
  EXPECT_THAT(FindAttribute(ofPart, "Density")->units,
              ElementsAre(TreeUnit{2, 1, 0.001}, TreeUnit{1, -3, 0.3048}));
}

TEST_F(MainRoad, EveryLeafOfAnAssemblyHasItsOwnInstanceAndIdRecord) {
  const Converted zrs = Convert(Sample::BuildAssembly(250));
  ASSERT_EQ(zrs.placed.size(), 250u);

  std::map<uint32_t, Entity> entityOfNode;
  // The id records lead from a node back to the entity it was made from, which lets the loop below
  // compare each node with its own source and not with a guess by position.
  for (const ::IdRecord& record : zrs.idRecords) entityOfNode[record.nodeId] = {record.entity};
  size_t leaves = 0;
  for (const TreeAssembly* node : zrs.tree.root.Flatten()) {
    // The tree also holds the root and may hold inner assemblies. The count after the loop proves
    // that this filter did not skip the boxes too.
    if (!node->name.starts_with("box ")) continue;
    ++leaves;
    const auto& occurrence = StandIn::Get<StandIn::Occurrence>(entityOfNode.at(node->id));
    EXPECT_EQ(node->name, occurrence.name.View());
    const Matrix4 placement = StandIn::MatrixOf(occurrence.location);
    EXPECT_THAT(
        zrs.Placed(node->references.at(0).instanceKey).triangles,
        Contains(Contains(testing::ResultOf([](const auto& p) { return LoadVec3(p.data()); },
                                            IsNear(placement.GetTranslation(), 1e-3)))));
  }
  EXPECT_EQ(leaves, 250u);
}

// Where the model puts the origin of each of its placed parts: brute force over the stand-in, with
// the sons of an occurrence that has none taken from its prototypes.
void CollectPartOrigins(Entity entity, const Matrix4& above, std::vector<Vec3d>& origins) {
  const auto& occurrence = StandIn::Get<StandIn::Occurrence>(entity);
  // The placement from above goes on the left, so a point is moved by its own occurrence first and
  // by the ancestors after that.
  const Matrix4 placement = above * StandIn::MatrixOf(occurrence.location);
  if (occurrence.part) origins.push_back(placement.GetTranslation());
  const StandIn::Occurrence* withSons = StandIn::FindAlongPrototypes(
      occurrence, [](const StandIn::Occurrence& link) { return !link.sons.empty(); });
  if (withSons == nullptr) return;
  for (const Entity son : withSons->sons) CollectPartOrigins(son, placement, origins);
}

TEST_F(MainRoad, EveryBoxReachedThroughSharedSubassembliesIsPlacedOnce) {
  // One use of depth 3, two of depth 2, three of depth 1 and four parts, so that kinds of depths 1
  // and 2 are used more than once.
  constexpr size_t kLeaves = 1'234;
  // The counts fit if each level holds ten of the level below: 1 * 1000 + 2 * 100 + 3 * 10 + 4 =
  // 1234.
  const Entity modelFile = Sample::BuildSubassemblies(kLeaves);
  const Converted zrs = Convert(modelFile);
  ASSERT_EQ(zrs.placed.size(), kLeaves);

  std::vector<Vec3d> origins;
  for (const Entity root : StandIn::Get<StandIn::ModelFile>(modelFile).occurrences) {
    CollectPartOrigins(root, Matrix4{}, origins);
  }
  ASSERT_EQ(origins.size(), kLeaves);

  // Each origin is a corner of a box of its own.
  constexpr double kNear = 1e-3;
  // Sorted by x, so that an origin is compared only with the corners in a narrow band and not with
  // those of all 1234 instances.
  std::multimap<double, size_t> byX;  // of every corner, the instance
  for (size_t n = 0; n < zrs.placed.size(); ++n) {
    for (const auto& triangle : zrs.placed[n].triangles) {
      for (const auto& corner : triangle) byX.emplace(corner[0], n);
    }
  }
  std::set<size_t> matched;
  for (const Vec3d origin : origins) {
    const auto first = byX.lower_bound(origin.x - kNear), last = byX.upper_bound(origin.x + kNear);
    // The band only says that x fits. An instance counts when one of its corners is near in all
    // three directions, otherwise the search goes on to the next candidate.
    const auto found = std::find_if(first, last, [&](const auto& corner) {
      for (const auto& triangle : zrs.placed[corner.second].triangles) {
        for (const auto& point : triangle) {
          if (Length(LoadVec3(point.data()) - origin) < kNear) return true;
        }
      }
      return false;
    });
    ASSERT_TRUE(found != last) << "nothing at " << origin;
    matched.insert(found->second);
  }
  // The set holds each instance once, so two origins that matched the same box would leave it
  // short.
  EXPECT_EQ(matched.size(), kLeaves);

  // Each leaf's node, under whichever use of a subassembly, links to its part and refers to its
  // box.
  std::multiset<uint32_t> referenced;
  size_t leaves = 0;
  for (const TreeAssembly* node : zrs.tree.root.Flatten()) {
    if (node != &zrs.tree.root && node->children.empty()) {
      ++leaves;
      EXPECT_NE(node->shared, nullptr) << node->name;
      EXPECT_EQ(node->references.size(), 1u) << node->name;
    }
    for (const TreeInstance& reference : node->references) referenced.insert(reference.instanceKey);
  }
  EXPECT_EQ(leaves, kLeaves);
  // Multisets keep repetitions: an instance that is referred to twice, or by no node, makes the
  // two sides differ.
  std::multiset<uint32_t> placed;
  for (const auto& instance : zrs.placed) placed.insert(instance.key);
  EXPECT_EQ(referenced, placed);
}

TEST_F(MainRoad, TerrainAndStyledItemsArriveComplete) {
  size_t triangles = 0;
  // The triangles are summed over however many instances the terrain is split into. The loop binds
  // to a member of the temporary, which keeps the whole conversion alive until the loop ends.
  for (const auto& tile : Convert(Sample::BuildTerrain(20'500)).placed)
    triangles += tile.triangles.size();
  EXPECT_EQ(triangles, 20'500u);

  const Converted styled = Convert(Sample::BuildStyled(300));
  // Items that lost their own colour and fell back to a common one would collapse into one entry.
  std::set<Colour> colours;
  for (const auto& item : styled.placed) colours.insert(styled.MaterialOf(item));
  EXPECT_EQ(colours.size(), 300u);
}

TEST_F(MainRoad, AnEmptyModelGivesAValidFileWithoutInstances) {
  const Converted zrs = Convert(Sample::BuildEmpty());
  EXPECT_TRUE(zrs.placed.empty());
  EXPECT_TRUE(zrs.tree.root.children.empty());
}

// The view is fitted to the box around the model as placed. A unit cube turned by 45 degrees spans
// √2 by √2 by 1, which gives √(2 + 2 + 1) = √5, while unturned it would give √3.
TEST_F(MainRoad, TheDefaultViewHoldsARotatedModel) {
  using namespace StandIn;
  const double half = std::sqrt(0.5);
  const Entity turned =
      AddPlacement({.firstAxis = {half, half, 0}, .secondAxis = {-half, half, 0}});
  const Converted zrs = Convert(AddModelFile({AddOccurrence("", AddPart({AddBox()}), turned)}));
  EXPECT_NEAR(zrs.content.views.at(0).camera.value().width, std::sqrt(5.0), 1e-9);
}

TEST(DefaultCamera, LooksDownOnADrawingAndAtNothingInAnEmptyBox) {
  // The box has its centre at (1, 1, 0.5) and a diagonal of √(4 + 4 + 1) = 3. The camera is
  // therefore at z = 0.5 + 3 with y pointing up, and both extents are 3.
  EXPECT_EQ(ComputeDefaultCamera({{0, 0, 0}, {2, 2, 1}}, true),
            (Store::ViewCamera{
                0, Store::Projection::Orthographic, {1, 1, 3.5}, {1, 1, 0.5}, {0, 1, 0}, 3, 3}));
  EXPECT_EQ(ComputeDefaultCamera({}, false), Store::ViewCamera{});
}

}  // namespace
}  // namespace ZR::Testing
