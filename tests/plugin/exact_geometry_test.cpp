#include <cmath>
#include <numbers>

#include "sample/scenes/scenes.h"
#include "standin/standin.h"
#include "support/plugin/conversion_test.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Streamed::Colour;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;

using ExactGeometry = ConversionTest;

constexpr float kPi = std::numbers::pi_v<float>;
enum Code : uint8_t {
  kLine = 1,
  kCircle,
  kCylinder,
  kPlane,
  kCone,
  kOther,
  kSphere,
  kTorus,
  kNurbsSurface = 12
};

testing::Matcher<TreeDescriptor> Is(uint8_t code, const std::vector<float>& values) {
  return testing::FieldsAre(code, testing::Pointwise(testing::FloatNear(1e-4f), values));
}

const TreeItem& ItemOf(const Converted& zrs, std::string_view occurrence, size_t item = 0) {
  return zrs.tree.root.Named(occurrence).Part().items.at(item);
}

Entity AddModelOf(std::vector<Entity> items) {
  return AddModelFile({AddOccurrence("all", AddPart(std::move(items)))});
}

void SetFormat(Entity modelFile, uint32_t code) {
  Get<Occurrence>(Get<ModelFile>(modelFile).occurrences[0]).filePath = "model";
  SetFileFormat("model", FileFormat{code});
}

TEST_F(ExactGeometry, TheCubeHasSixPlanesAndTwelveLinesWhereTheFormatAllows) {
  const Entity modelFile = Sample::BuildCube();
  const Converted zrs = ConvertWith(modelFile, {.exactBrep = true});
  const TreeItem& cube = ItemOf(zrs, "cube");
  EXPECT_THAT(cube.faces,
              ElementsAre(Is(kPlane, {0, 0, 0, -1, 0, 0}), Is(kPlane, {10, 0, 0, 1, 0, 0}),
                          Is(kPlane, {0, 0, 0, 0, -1, 0}), Is(kPlane, {0, 10, 0, 0, 1, 0}),
                          Is(kPlane, {0, 0, 0, 0, 0, -1}), Is(kPlane, {0, 0, 10, 0, 0, 1})));
  EXPECT_THAT(cube.edges, testing::AllOf(SizeIs(12), Each(Is(kLine, {10}))));
  const auto& elements = zrs.placed.at(0).geometry->elements;
  EXPECT_THAT(elements[Streamed::kFaces],
              testing::AllOf(SizeIs(6), Each(Field(&Streamed::Element::bits, 3))));
  EXPECT_THAT(elements[Streamed::kLines],
              testing::AllOf(SizeIs(12), Each(Field(&Streamed::Element::bits, 4))));
  EXPECT_THAT(logger.lines,
              testing::IsSupersetOf({"1 0 Simplify analytic curve & surface data",
                                     "2 0 Simplify analytic curve & surface data done"}));

  EXPECT_FALSE(Convert(modelFile, /*exactBrep=*/false).tree.hasBrepData);
  SetFormat(modelFile, 35);
  const Converted without = Convert(modelFile, /*exactBrep=*/true);
  EXPECT_FALSE(without.tree.hasBrepData);
  EXPECT_THAT(without.placed.at(0).geometry->elements[Streamed::kFaces],
              Each(Field(&Streamed::Element::bits, 0)));
}

TEST_F(ExactGeometry, TheShowcaseSolidsMeasureAsTheyWereBuilt) {
  const Converted zrs = Convert(Sample::BuildShowcase(), /*exactBrep=*/true);
  const TreeItem& cylinder = ItemOf(zrs, "cylinder");  // under a topology scale of 10
  EXPECT_THAT(cylinder.faces,
              ElementsAre(Is(kCylinder, {2.5, 0, 0, 5, 1, 0, 0}), Is(kPlane, {0, 0, 5, -1, 0, 0}),
                          Is(kPlane, {10, 0, 5, 1, 0, 0})));
  EXPECT_THAT(cylinder.edges, ElementsAre(Is(kCircle, {2.5, 0, 0, 5, 1, 0, 0}),
                                          Is(kCircle, {2.5, 10, 0, 5, 1, 0, 0})));
  EXPECT_THAT(zrs.PlacedUnder("cylinder"), Spans({60, -22.5, 2.5}, {70, -17.5, 7.5}));

  EXPECT_THAT(ItemOf(zrs, "cone").faces.at(0), Is(kCone, {4, 20, 0, 0, 0, 0, 1, -kPi / 4}));
  EXPECT_THAT(ItemOf(zrs, "sphere").faces, ElementsAre(Is(kSphere, {3, 35, 0, 3, 0, 0, 1})));
  EXPECT_THAT(ItemOf(zrs, "torus").faces, ElementsAre(Is(kTorus, {4, 1, 50, 0, 1, 0, 0, 1})));
  EXPECT_EQ(zrs.tree.root.bimRelationships.size(), 2u);
}

TEST_F(ExactGeometry, AMirroredFrameTurnsTheAxesOfItsSurfacesAndCircles) {
  // The third axis of both frames points down, so each solid stands below the origin. Only the
  // circles have axes of unit length.
  const Placement mirrored{.mirrored = true};
  const Placement stretched{.secondAxis = {0, 2, 0}, .mirrored = true};
  const Converted zrs =
      Convert(AddModelOf({AddCone(mirrored, 1, 2, 3), AddCylinder(stretched, 1, 3),
                          AddSphere(mirrored, 1), AddTorus(mirrored, 4, 1)}),
              /*exactBrep=*/true);
  const TreeItem& cone = ItemOf(zrs, "all", 0);
  EXPECT_THAT(cone.faces,
              ElementsAre(Is(kCone, {1, 0, 0, 0, 0, 0, -1, std::atan2(1.0f, 3.0f)}),
                          Is(kPlane, {0, 0, 0, 0, 0, 1}), Is(kPlane, {0, 0, -3, 0, 0, -1})));
  EXPECT_THAT(cone.edges, ElementsAre(Is(kCircle, {1, 0, 0, 0, 0, 0, -1}),
                                      Is(kCircle, {2, 0, 0, -3, 0, 0, -1})));
  const TreeItem& cylinder = ItemOf(zrs, "all", 1);
  EXPECT_THAT(cylinder.faces,
              ElementsAre(Is(kCylinder, {1, 0, 0, 0, 0, 0, -2}), Is(kPlane, {0, 0, 0, 0, 0, 2}),
                          Is(kPlane, {0, 0, -6, 0, 0, -2})));
  EXPECT_THAT(cylinder.edges, ElementsAre(Is(kCircle, {1, 0, 0, 0, 0, 0, -1}),
                                          Is(kCircle, {1, 0, 0, -6, 0, 0, -1})));
  EXPECT_THAT(ItemOf(zrs, "all", 2).faces, ElementsAre(Is(kSphere, {1, 0, 0, 0, 0, 0, -1})));
  EXPECT_THAT(ItemOf(zrs, "all", 3).faces, ElementsAre(Is(kTorus, {4, 1, 0, 0, 0, 0, 0, -1})));
}

TEST_F(ExactGeometry, CurvesAreSimplifiedSplitOrMeasuredOnTheirFace) {
  const Line& line = AddLine({0, 0, 0}, {3, 4, 0});
  const Circle& circle = AddCircle({.origin = {1, 2, 3}}, 2);
  const CompositeCurve& bend = AddCompositeCurve({line, AddLine({3, 4, 0}, {3, 4, 2})});
  const Entity pieces =
      AddCompositeCurve({AddSplineAlong(line), AddSplineAlong(circle), AddSplineAlong(bend), bend});

  BrepModel& can = AddCylinder({}, 2, 1);
  const std::vector<Entity> rims = EdgesOf(can.brepData);
  Get<Edge>(rims[0]).curve = {};
  Get<Edge>(rims[1]).curve = bend;
  Get<Edge>(rims[1]).interval = Interval{1, 2};

  const Converted zrs = Convert(AddModelOf({AddCurveItem(pieces), can}), /*exactBrep=*/true);
  EXPECT_THAT(ItemOf(zrs, "all", 0).edges,
              ElementsAre(Is(kLine, {5}), Is(kCircle, {2, 1, 2, 3, 0, 0, 1}), Is(kOther, {7}),
                          Is(kOther, {7})));
  EXPECT_THAT(ItemOf(zrs, "all", 1).edges, ElementsAre(Is(kOther, {4 * kPi}), Is(kOther, {2})));
}

TEST_F(ExactGeometry, ASplineSurfaceIsItsKindUnlessTheHostFindsItAnalytic) {
  std::vector<Entity> models = {AddCylinder({}, 2, 1), AddSphere({}, 1)};
  for (const Entity model : models) {
    Face& face = Get<Face>(FacesOf(Get<BrepModel>(model).brepData)[0]);
    NurbsSurface& spline = Add<NurbsSurface>();
    spline.shape = std::exchange(face.surface, spline);
  }
  const Converted zrs = Convert(AddModelOf(models), /*exactBrep=*/true);
  EXPECT_EQ(ItemOf(zrs, "all", 0).faces.at(0).code, kCylinder);
  EXPECT_THAT(ItemOf(zrs, "all", 1).faces, ElementsAre(Is(kNurbsSurface, {})))
      << "spheres are not asked for";
}

TEST_F(ExactGeometry, FacesAndEdgesKeepTheirAttributesAndNoOtherItemGetsThem) {
  BrepModel& box = AddBox();
  Get<Face>(FacesOf(box.brepData)[2]).attributes = {{"Finish", {{.value = Text("ground")}}}};
  Get<Edge>(EdgesOf(box.brepData)[5]).persistentId = 77;
  const Entity shared = AddPart({box});
  const Entity modelFile = AddModelFile({AddOccurrence("first", shared),
                                         AddOccurrence("ball", AddPart({AddSphere({}, 1)})),
                                         AddOccurrence("again", shared)});

  const Converted zrs = Convert(modelFile, /*exactBrep=*/true);
  EXPECT_THAT(AttributeTexts(ItemOf(zrs, "again").faceAttributes.at(2)),
              ElementsAre("Finish=ground"));
  EXPECT_THAT(AttributeTexts(ItemOf(zrs, "again").edgeAttributes.at(5)),
              ElementsAre("persistentId=77"));
  EXPECT_THAT(ItemOf(zrs, "ball").faces, SizeIs(1));
  EXPECT_THAT(ItemOf(zrs, "ball").faceAttributes, IsEmpty());

  const Converted noLines = ConvertWith(modelFile, {.exactBrep = true, .clearLines = true});
  EXPECT_THAT(ItemOf(noLines, "first").edges, IsEmpty());
  EXPECT_THAT(ItemOf(noLines, "first").edgeAttributes, IsEmpty());
}

// A cube of two faces, one of them its top, with no edges and no normals.
Entity AddBareCube(double side) {
  const auto corners = Box3d{{0, 0, 0}, {side, side, side}}.Corners();
  return AddMesh(
      {.points = {corners.begin(), corners.end()},
       .faces = {{.triangles = {{0, 4, 6},
                                {0, 6, 2},
                                {1, 3, 7},
                                {1, 7, 5},
                                {0, 1, 5},
                                {0, 5, 4},
                                {2, 6, 7},
                                {2, 7, 3},
                                {0, 2, 3},
                                {0, 3, 1}},
                  .style = AddColourStyle(1, 0, 0)},
                 {.triangles = {{4, 5, 7}, {4, 7, 6}}, .style = AddColourStyle(0, 0, 1)}}});
}

TEST_F(ExactGeometry, BareTrianglesGetFeatureEdgesAndRegionsThatKeepTheirColours) {
  const Entity small = AddPart({AddBareCube(2)});
  const Converted zrs =
      ConvertWith(AddModelFile({AddOccurrence("small", small), AddOccurrence("again", small),
                                AddOccurrence("large", AddPart({AddBareCube(3)}))}),
                  {.exactBrep = true, .featureEdges = true, .boundaryEdges = false});

  for (const char* name : {"small", "again", "large"}) {
    const Streamed::PlacedInstance& cube = zrs.PlacedUnder(name);
    EXPECT_THAT(cube.geometry->elements[Streamed::kFaces], SizeIs(6));
    std::vector<Colour> colours;
    for (const auto& run : zrs.content.materialMaps.at(cube.instance.materialMaps[0]).runs) {
      colours.insert(colours.end(), run.elementCount,
                     std::get<Colour>(zrs.content.materials.at(run.material)));
    }
    EXPECT_EQ(std::ranges::count(colours, Colour{1, 0, 0, 1}), 5) << name;
    EXPECT_EQ(std::ranges::count(colours, Colour{0, 0, 1, 1}), 1) << name;
  }
  // The four edges between the two faces are boundaries of each, which are not asked for here.
  EXPECT_THAT(ItemOf(zrs, "small").edges, testing::AllOf(SizeIs(8), Each(Is(kLine, {2}))));
  EXPECT_THAT(ItemOf(zrs, "large").edges, testing::AllOf(SizeIs(8), Each(Is(kLine, {3}))));
}

TEST_F(ExactGeometry, ACubeOfOneFaceHasTwelveStraightFeatureEdges) {
  PolyBrepModel& cube = Get<PolyBrepModel>(AddBareCube(2));
  Tess3D& tessellation = Get<Tess3D>(cube.tessellation);
  tessellation.faces.pop_back();
  tessellation.faces[0].sizes = {12};

  const Converted zrs = ConvertWith(AddModelOf({cube}), {.exactBrep = true, .featureEdges = true});
  EXPECT_THAT(ItemOf(zrs, "all").edges, testing::AllOf(SizeIs(12), Each(Is(kLine, {2}))));
  EXPECT_THAT(zrs.placed.at(0).lines, SizeIs(12));
  EXPECT_THAT(zrs.placed.at(0).geometry->elements[Streamed::kFaces], SizeIs(6));
}

TEST_F(ExactGeometry, BimRelationshipsTypesAndGlobalIdsReachTheTree) {
  Occurrence& wall = AddOccurrence("wall");
  wall.attributes = {{"IfcWall", {{"TYPE", Text("IfcWall")}, {"GlobalId", Text("2O2Fr")}}}};
  Occurrence& suppressed = AddOccurrence("suppressed");
  suppressed.productFlags = ProductFlag::kSuppressed;
  ModelFile& modelFile = AddModelFile({AddAssembly("storey", {wall, suppressed})});
  SetFormat(modelFile, 34);

  const Entity ofWall = AddBimElement("2O2Fr", "Wall", wall);
  const std::vector<Entity> related = {
      AddBimElement("id", "Door", suppressed), {}, AddBimElement({}, {})};
  BimModel& bim = AddBimModel({});
  for (uint32_t type = 3271; type <= 3277; ++type)
    bim.relationships.push_back(AddBimRelation(EntityType{type}, ofWall, related));
  bim.relationships.push_back(AddBimRelation(EntityType::BimAggregates, {}, related));
  bim.relationships.push_back(AddBimRelation(EntityType::BimAggregates, ofWall, {}));
  modelFile.bimData = bim;

  const Converted zrs = ConvertWith(modelFile, {});
  const TreeAssembly& node = zrs.tree.root.Named("wall");
  EXPECT_EQ(node.entityType, "IfcWall");
  EXPECT_EQ(node.globalId, "2O2Fr");

  const std::string id = std::to_string(node.id);
  std::vector<TreeBimRelationship> expected;
  for (const uint32_t kind : {0u, 1u, 3u, 2u, 4u, 5u})
    expected.push_back({kind, {id, id, true}, {{"id", "Door"}, {}}});
  EXPECT_EQ(zrs.tree.root.bimRelationships, expected);
  EXPECT_THAT(std::span(logger.lines).first(3),
              ElementsAre("4 1 Ignoring unknown relationship", "4 1 Ignoring invalid relationship",
                          "4 1 Ignoring invalid relationship"));
}

}  // namespace
}  // namespace ZR::Testing
