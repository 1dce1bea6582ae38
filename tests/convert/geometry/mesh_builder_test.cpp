/*
 * Converts B-reps, triangle meshes, wires, point sets and coordinate systems, and checks the exact
 * element lists, flags and tables that the mesh builder stores. Options are set on the fixture
 * before the conversion, since the builder receives them when the walk is set up. Several tests
 * put two or more items in a row, because the builder keeps state while it walks and must not
 * carry it from one item into the next. Element lists interleave the indices of a corner, so their
 * width depends on which of normals, texture positions and colours the mesh has.
 */
#include "mesh_builder_fixture.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Store::kPolylineEnd;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr uint32_t kPlainFlags = 17522;
// Differs from the plain word in one bit, which is set for a solid and by the option forceClosed.
constexpr uint32_t kClosedFlags = 17522 | 0x10000;

// A face for each style, all of them the same triangle of a unit square.
TriangleMesh StyledFaces(const std::vector<uint32_t>& styles) {
  // Point 3 belongs to none of the styled faces. It is there for tests that add a face of their
  // own.
  TriangleMesh mesh = {.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  for (uint32_t style : styles) mesh.faces.push_back({.triangles = {{0, 1, 2}}, .style = style});
  return mesh;
}

// Two triangles of a square, with a normal and a texture position for each point.
TriangleMesh TexturedSquare() {
  // The normals, the texture positions and the points share their numbering. Only the first face
  // has wires, and two of the v values lie outside 0 to 1, which the flipping test needs.
  return {
      .points = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, -1}},
      .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}},
      .uvs = {{0, 1.25}, {1, -0.5}, {1, 0.25}, {0, 1}},
      .faces = {{.triangles = {{0, 1, 2}}, .wires = {{0, 1}, {1, 2}}}, {.triangles = {{0, 2, 3}}}}};
}

TEST_F(MeshBuilderTest, WritesAnElementForEachFaceAndEachWire) {
  const SeenItem item = ConvertItems({AddMesh(TexturedSquare())}).at(0);
  const Store::MeshPayload mesh = MeshOf(item.mesh);

  // A corner takes three numbers, for point, normal and texture position. They are equal here, so
  // the triangle 0, 2, 3 becomes 0 0 0, 2 2 2, 3 3 3.
  EXPECT_EQ(ListsOf(mesh.faceElements),
            (IndexLists{{0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 2, 2, 2, 3, 3, 3}}));
  EXPECT_EQ(ListsOf(mesh.lineElements), (IndexLists{{0, 1}, {1, 2}}));
  EXPECT_EQ(mesh.normals.at(3), (Vec3f{0, 1, 0}));
  EXPECT_EQ(mesh.uvs.at(0), (Store::TexCoord{0, 1.25}));
  EXPECT_EQ(mesh.flags, kPlainFlags);
  EXPECT_EQ(item.box, (Box3d{{0, 0, -1}, {2, 3, 0}}));
}

TEST_F(MeshBuilderTest, OptionsDropNormalsAndWiresFlipVAndCloseTheShell) {
  options_ = {.flipV = true, .dropNormals = true, .noFaceWires = true, .forceClosed = true};
  const Store::MeshPayload mesh = MeshOf(ConvertItems({AddMesh(TexturedSquare())}).at(0).mesh);

  // Without normals a corner shrinks to two numbers, for the point and the texture position.
  EXPECT_EQ(ListsOf(mesh.faceElements), (IndexLists{{0, 0, 1, 1, 2, 2}, {0, 0, 2, 2, 3, 3}}));
  EXPECT_THAT(mesh.normals, IsEmpty());
  EXPECT_TRUE(mesh.lineElements.empty());
  // Flipping gives 1 - v, held within 0 to 1: 1.25 gives -0.25 and so 0, -0.5 gives 1.5 and so 1,
  // and 0.25 gives 0.75.
  EXPECT_EQ(mesh.uvs, (std::vector<Store::TexCoord>{{0, 0}, {1, 1}, {1, 0.75}, {0, 0}}));
  EXPECT_EQ(mesh.flags, kClosedFlags);
}

TEST_F(MeshBuilderTest, KeepsBothThePlainAndTheTexturedTrianglesOfAFace) {
  options_.dropNormals = true;
  const PolyBrepModel& model = AddMesh(TexturedSquare());
  auto& tess = Get<Tess3D>(model.tessellation);
  // Source indices are offsets into flat arrays, 3 numbers to a point and 2 to a texture position.
  // The plain triangle has pairs of normal and point, so 0, 3, 6 are points 0, 1, 2. The textured
  // one has triples of normal, texture and point: 0, 2, 0 means texture position 1 at point 0.
  tess.indices = {0, 0, 0, 3, 0, 6, /* textured */ 0, 2, 0, 0, 4, 6, 0, 6, 9};
  tess.faces = {{.usedGroups = TriangleGroup::kTriangles | TriangleGroup::kTexturedTriangles,
                 .sizes = {1, 1},
                 .textureSetCount = 1}};

  EXPECT_EQ(ListsOf(MeshOf(ConvertItems({model}).at(0).mesh).faceElements),
            (IndexLists{{0, 0, 1, 0, 2, 0, 0, 1, 2, 2, 3, 3}}));
}

TEST_F(MeshBuilderTest, AFaceThatCannotBeDecodedKeepsItsPlace) {
  const PolyBrepModel& model = AddMesh(TexturedSquare());
  // The face claims 1000 triangles, far more than its indices hold. It must become an empty
  // element and not vanish, because colour maps address faces by their position.
  Get<Tess3D>(model.tessellation).faces[0].sizes = {1000};

  const Store::MeshPayload mesh = MeshOf(ConvertItems({model}).at(0).mesh);
  EXPECT_THAT(ListsOf(mesh.faceElements), ElementsAre(IsEmpty(), SizeIs(9)));
}

TEST_F(MeshBuilderTest, StoresEachVertexColourOnceInEveryMesh) {
  options_.dropNormals = true;
  TriangleMesh source = StyledFaces({kNoStyle, kNoStyle});
  source.faces.push_back({.triangles = {{1, 2, 3}}, .wires = {{3, 1}}});
  source.colours = {{0, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}};
  const PolyBrepModel& model = AddMesh(source);
  // The first face loses its colours, so its corners show 0xFFFFFFFF, the index for no colour.
  Get<Tess3D>(model.tessellation).faces[0].colourBytes.clear();
  // The first mesh has been made from the source by now, so this changes only the second.
  source.colours.assign(4, {0, 0, 255, 255});

  const std::vector<SeenItem> items = ConvertItems({model, AddMesh(source)});
  const Store::MeshPayload mesh = MeshOf(items.at(0).mesh);
  constexpr uint32_t kNone = 0xFFFFFFFF;
  // Red is packed in the lowest byte and alpha in the highest. Points 1 and 2 are both red and
  // share entry 1.
  EXPECT_THAT(mesh.values, ElementsAre(0xFF000000, 0xFF0000FF, 0xFFFF0000));
  EXPECT_EQ(ListsOf(mesh.faceElements),
            (IndexLists{{0, kNone, 1, kNone, 2, kNone}, {0, 0, 1, 1, 2, 1}, {1, 1, 2, 1, 3, 2}}));
  // The wire's corners take colour 0, black, whatever the colours of points 3 and 1.
  EXPECT_EQ(ListsOf(mesh.lineElements), (IndexLists{{3, 0, 1, 0}}));
  // No point is black here, yet black still holds entry 0. The red of the mesh before has not been
  // carried over.
  EXPECT_THAT(MeshOf(items.at(1).mesh).values, ElementsAre(0xFF000000, 0xFFFF0000));
}

TEST_F(MeshBuilderTest, FacesWithTheirOwnStylesGetAMapUnlessAllAgree) {
  const uint32_t red = AddColourStyle(1, 0, 0);
  const uint32_t blue = AddColourStyle(0, 0, 1);
  const std::vector<SeenItem> items =
      ConvertItems({AddMesh(StyledFaces({red, red, blue, red, kNoStyle, red})),
                    AddMesh(StyledFaces({blue, blue})), AddMesh(StyledFaces({kNoStyle}))});

  // The face without a style keeps its position as an unmapped element, so the red one after it is
  // still the sixth.
  EXPECT_THAT(ColoursOf(items.at(0).faceMaterialMap),
              ElementsAre(kRed, kRed, kBlue, kRed, kUnmapped, kRed));
  // One style shared by all faces needs no map, and becomes the face material of the item itself.
  EXPECT_EQ(items.at(1).faceMaterialMap, Store::kNoMaterialMap);
  EXPECT_EQ(ColourOf(items.at(1).faceMaterial), kBlue);
  EXPECT_EQ(items.at(2).faceMaterialMap, Store::kNoMaterialMap);
}

TEST_F(MeshBuilderTest, ASolidHasEachEdgeOnceAndLeavesNothingToTheNextItem) {
  options_.elementKinds = true;
  // Six faces, as many as the box has, so that kinds left over from the box would fit this mesh
  // and go unnoticed without the checks below.
  TriangleMesh next = StyledFaces(std::vector<uint32_t>(6, kNoStyle));
  next.faces[5].wires = {{0, 1}, {1, 2}, {2, 0}};
  const std::vector<SeenItem> items = ConvertItems({AddBox(), AddMesh(next)});

  const Store::MeshPayload box = MeshOf(items.at(0).mesh);
  EXPECT_EQ(box.flags, kClosedFlags);
  // Each edge of the box borders two faces but is written once: 6 * 4 / 2 = 12.
  EXPECT_EQ(box.lineElements.size(), 12U);
  // Kind 3 is that of a plane, as the test of ShellTraits below shows.
  EXPECT_EQ(box.faceElementBits, std::vector<uint8_t>(6, 3));
  EXPECT_EQ(box.lineElementBits, std::vector<uint8_t>(12, 4));

  const Store::MeshPayload mesh = MeshOf(items.at(1).mesh);
  EXPECT_EQ(mesh.flags, kPlainFlags);
  EXPECT_EQ(ListsOf(mesh.lineElements), next.faces[5].wires);
  EXPECT_THAT(mesh.faceElementBits, IsEmpty());
}

TEST(ShellTraitsTest, GivesEveryFaceAKind) {
  ShellTraits shell;
  for (EntityType surface : {EntityType::Cone, EntityType::Cylinder, EntityType::Unknown,
                             EntityType::Plane, EntityType::Sphere}) {
    shell.AddFace(surface);
  }
  // Surfaces without a kind of their own, here the unknown one and the sphere, still add a 0, so
  // that the list stays in step with the faces.
  EXPECT_THAT(shell.faceKinds, ElementsAre(1, 1, 0, 3, 0));
}

TEST_F(MeshBuilderTest, BuildsWiresAndPointSets) {
  const std::vector<SeenItem> items =
      ConvertItems({AddWire({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 5}, {0, 0, 6}}}),
                    AddPointSet({{1, 2, 3}, {-1, 5, 3}}), AddPointSet({})});

  // Numbering runs on from wire to wire, so the second starts at point 3.
  EXPECT_EQ(ListsOf(MeshOf(items.at(0).mesh).lineElements), (IndexLists{{0, 1, 2}, {3, 4}}));
  EXPECT_EQ(items.at(0).box, (Box3d{{0, 0, 0}, {1, 1, 6}}));

  const Store::MeshPayload points = MeshOf(items.at(1).mesh);
  EXPECT_EQ(ListsOf(points.pointElements), (IndexLists{{0, 1}}));
  EXPECT_TRUE(points.lineElements.empty());
  EXPECT_EQ(items.at(1).box, (Box3d{{-1, 2, 3}, {1, 5, 3}}));

  // An empty set still has one element, with nothing in it, and its box stays invalid.
  EXPECT_THAT(ListsOf(MeshOf(items.at(2).mesh).pointElements), ElementsAre(IsEmpty()));
  EXPECT_FALSE(items.at(2).box.IsValid());
}

TEST_F(MeshBuilderTest, CoordinateSystemsBecomeTriadsSizedByTheModel) {
  modelBox_ = {{0, 0, 0}, {6, 9, 18}};  // Its diagonal is 21.
  const std::vector<SeenItem> items =
      ConvertItems({AddTriangle(), AddCoordinateSystem(AddTranslation({1, 0, 0})),
                    AddCoordinateSystem(AddTranslation({2, 0, 0}))});
  EXPECT_FALSE(items.at(1).box.IsValid());

  const Store::MeshPayload triad = MeshOf(items.at(1).mesh);
  EXPECT_EQ(MeshOf(items.at(2).mesh).points, triad.points);
  EXPECT_EQ(triad.flags, 1104U);
  EXPECT_THAT(triad.values, ElementsAre(0xFF0000FF, 0xFF00FF00, 0xFFFF0000));
  // Corners pair a point with a colour. The first axis runs from point 0 to point 1 in colour 0,
  // the second to point 2 in colour 1, and the third to point 3 in colour 2.
  EXPECT_EQ(
      ListsOf(triad.lineElements),
      (IndexLists{{0, 0, 1, 0, kPolylineEnd, 0, 1, 2, 1, kPolylineEnd, 0, 2, 3, 2, kPolylineEnd}}));
  // The origin and three axis ends make 4 points, and each arrow head adds 60: 4 + 3 * 60 = 184.
  // The first four have no normals, which leaves 180.
  ASSERT_THAT(triad.points, SizeIs(184));
  ASSERT_THAT(triad.normals, SizeIs(180));

  for (uint32_t axis = 0; axis < 3; ++axis) {
    Vec3d direction;
    direction[axis] = 1;
    // The heads start at points 4, 64 and 124. A normal's index is 4 less than that of its point.
    const uint32_t tip = 4 + 60 * axis;
    // A head has 60 corners of three numbers each, for point, normal and colour.
    ASSERT_EQ(triad.faceElements[axis].size(), 180U);
    EXPECT_EQ(triad.faceElements[axis][2], axis);
    EXPECT_EQ(triad.faceElements[axis][0], tip);
    EXPECT_EQ(triad.faceElements[axis][1], tip - 4);
    EXPECT_THAT(triad.points[axis + 1], IsNear(direction));
    EXPECT_THAT(triad.points[tip], IsNear(direction));
    // The head reaches from 1 back to 0.8 along the axis. Its fourth point is the centre of the
    // base, with a radius of 0.05, and the normal there points back to the origin.
    EXPECT_THAT(triad.points[tip + 3], IsNear(direction * 0.8));
    EXPECT_NEAR(Length(triad.points[tip + 1] - triad.points[tip + 3]), 0.05, 1e-6);
    EXPECT_THAT(triad.normals[tip - 4 + 3], IsNear(-direction));
  }
}

TEST_F(MeshBuilderTest, PropertiesBelongToTheItemsThatHaveThem) {
  options_.computeProperties = true;
  // The failure hits the second of the two triangles. They are alike, so properties kept from the
  // first would look right on the second if only their values were checked.
  FailFunction("KVXComputePolyBrepPhysicalProperties", Status::Error, 1);
  const std::vector<SeenItem> items = ConvertItems(
      {AddBox({0, 0, 0}, {1, 2, 3}), AddPointSet({{0, 0, 0}}), AddTriangle(), AddTriangle()});

  // The box measures 1 * 2 * 3 = 6.
  EXPECT_NEAR(items.at(0).properties.value().volume, 6, 1e-9);
  EXPECT_FALSE(items.at(1).properties);
  EXPECT_NEAR(items.at(2).properties.value().area, 0.5, 1e-9);
  EXPECT_FALSE(items.at(3).properties);
}

TEST_F(MeshBuilderTest, ASharedPartGetsItsLevelsOfDetailOnce) {
  options_.levelsOfDetail = true;
  const Part& part = AddPart({AddBox()});
  const std::vector<SeenItem> items =
      ConvertOccurrences({AddOccurrence("first", part), AddOccurrence("second", part)});

  // With levels switched on, the item's key names a selector that lists the meshes, and not a
  // mesh.
  EXPECT_THAT(LevelsOf(items.at(0).mesh),
              ElementsAre(Store::MeshKey{1}, Store::MeshKey{2}, Store::MeshKey{3}));
  for (Store::MeshKey level : LevelsOf(items.at(0).mesh)) {
    EXPECT_EQ(MeshOf(level).lineElements.size(), 12U);
  }
  // The part is known by its second occurrence, so the builder makes no new mesh for it.
  EXPECT_EQ(items.at(1).mesh, Store::kEmptyMesh);
  // The three levels and the selector over them.
  EXPECT_EQ(MeshCount(), 4U);
  EXPECT_EQ(CallCount("KVXRiReleaseTessellation"), 1U);
}

TEST_F(MeshBuilderTest, TheHostIsAskedForALowLevelAndThenForOneOfSetTolerances) {
  // Notes the parameters of each request and leaves the tessellation as it is. They are gathered
  // as numbers in one array, so that a whole request can be compared at once.
  struct RecordingModel : BrepModel {
    void Tessellate(const TessellationParameters& p) override {
      asked.push_back({static_cast<double>(p.level), p.chordRatio, p.angleTolerance, p.minimumAngle,
                       static_cast<double>(p.useTolerances)});
    }
    std::vector<std::array<double, 5>> asked;
  };
  using Asked = std::array<double, 5>;
  // The option word changes the tolerances of the last request and nothing in the first.
  for (const auto& [optionWord, last] :
       {std::pair(0U, Asked{5, 30, 70, 0.2, 1}), {kCoarsestLastLevel, {5, 10, 90, 1, 1}}}) {
    options_ = {.levelsOfDetail = true, .optionWord = optionWord};
    // A new model for each pass, so that its list of requests starts empty.
    auto& model = Add<RecordingModel>();
    model.brepData = AddBox().brepData;
    model.tessellation = AddTriangle().tessellation;
    ConvertItems({model});
    EXPECT_THAT(model.asked, ElementsAre(Asked{1, 0, 0, 0, 0}, last));
  }
}

TEST_F(MeshBuilderTest, WithoutAModelMeshesAreOnlyCounted) {
  lendsModel_ = false;
  const std::vector<SeenItem> items =
      ConvertItems({AddTriangle(), AddBox(), AddCoordinateSystem(AddTranslation({1, 0, 0}))});
  // The triangle takes key 1, the box 2 and 3, and the coordinate system 4, although nothing is
  // stored.
  EXPECT_EQ(items.back().mesh, Store::MeshKey{4});  // A B-rep model counts twice.
  EXPECT_EQ(MeshCount(), 0U);
}

TEST_F(MeshBuilderTest, ALevelThatFailsLeavesTheLastMeshWithoutASelector) {
  options_.levelsOfDetail = true;
  FailFunction("KVXRiRepresentationItemComputeTessellation", Status::Error, 2);

  // MeshOf reads the item's key directly, which works because it names a mesh here and not a
  // selector.
  EXPECT_EQ(MeshOf(ConvertItems({AddBox()}).at(0).mesh).faceElements.size(), 6U);
  EXPECT_EQ(MeshCount(), 2U);
}

TEST_F(MeshBuilderTest, RegroupedFacesKeepTheirColoursInEveryOccurrence) {
  options_.featureEdges = {.enabled = true, .lineOutput = true};
  // The second triangle stands at a right angle to the first along the edge from 0 to 1, so every
  // face splits in two when its triangles are regrouped.
  const auto folded = [](uint32_t style) {
    return MeshFace{.triangles = {{0, 1, 2}, {1, 0, 3}}, .style = style};
  };
  const PolyBrepModel& model = AddMesh({.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                        .faces = {folded(AddColourStyle(1, 0, 0)), folded(kNoStyle),
                                                  folded(AddColourStyle(0, 0, 1))}});
  const Part& shared = AddPart({model});
  const PolyBrepModel& last = AddTriangle();
  const std::vector<SeenItem> items =
      ConvertOccurrences({AddOccurrence("first", shared), AddOccurrence("second", shared),
                          AddOccurrence("other", AddPart({last}))});

  EXPECT_EQ(MeshOf(items.at(0).mesh).faceElements.size(), 6U);
  for (const SeenItem& item : {items.at(0), items.at(1)}) {
    // All the first halves come before the second halves, and the colours must follow that order:
    // 3 faces give red, none, blue and then the same again. The second occurrence needs the same
    // map.
    EXPECT_THAT(ColoursOf(item.faceMaterialMap),
                ElementsAre(kRed, kUnmapped, kBlue, kRed, kUnmapped, kBlue));
  }
  // Two triangles that share an edge have 3 + 3 - 1 = 5 edges, and a single triangle has 3.
  EXPECT_THAT(extractorResults_.at(model), ElementsAre(SizeIs(5), SizeIs(5), SizeIs(5)));
  EXPECT_THAT(extractorResults_.at(last), ElementsAre(SizeIs(3)));
  EXPECT_THAT(MeshOf(items.at(2).mesh).lineElementBits, testing::AllOf(SizeIs(3), Each(4)));
}

}  // namespace
}  // namespace ZR::Testing
