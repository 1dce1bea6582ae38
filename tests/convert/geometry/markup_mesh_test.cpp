/*
 * Converts small markup and drawing tessellations through the mesh builder and checks the stored
 * meshes, colour maps, boxes, fills and pictures. Geometry hangs on a part either as an annotation
 * or as a block in a drawing view, and then goes through ConvertPart or ConvertOccurrences. The
 * items come back in the order of the walk, and MeshOf, MatrixOf and ColoursOf resolve their keys
 * against the model that the fixture owns. The expected point indices follow the order in which
 * geometry was written, so a primitive added in the middle of a test shifts the numbers after it.
 */
#include "convert/appearance/material_desc.h"
#include "mesh_builder_fixture.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Store::kPolylineEnd;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

using MarkupMeshTest = MeshBuilderTest;

const std::vector<Vec3d> kLine = {{0, 0, 0}, {1, 2, 0}};
const std::vector<Vec3d> kTriangle = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};

// The part has no representation items of its own, so the first item noted in a test is the first
// markup.
Part& PartWithMarkups(const std::vector<Entity>& markups) {
  Part& part = AddPart({});
  for (Entity markup : markups) part.annotations.push_back(AddAnnotation(markup));
  return part;
}

// A drawing of one sheet, with a view of scale 2 for each block.
Part& PartWithViews(const std::vector<Entity>& blocks) {
  auto& sheet = Add<DrawingSheet>();
  for (Entity block : blocks) {
    auto& view = Add<DrawingView>();
    view.scale = 2;
    view.blocks = {block};
    sheet.views.push_back(view);
  }
  // The sheet is complete before it goes into the drawing model, and the views reach the builder
  // through the part's drawingModels.
  Part& part = AddPart({});
  part.drawingModels = {AddDrawingModel({sheet})};
  return part;
}

Matrix4 Shift(Vec3d offset) {
  Matrix4 matrix;
  matrix.SetTranslation(offset);
  return matrix;
}

// Adds the sizes of the triangles without regard to their direction, so overlapping triangles
// count twice and lobes that turn opposite ways do not cancel. It takes three indices for a
// triangle, which holds only for faces whose corners are bare point indices, with no normals or
// texture positions between them.
double AreaOf(const Store::MeshPayload& mesh) {
  const std::span<const uint32_t> corners = mesh.faceElements.Indices();
  double area = 0;
  for (size_t i = 0; i < corners.size(); i += 3) {
    const Vec3f a = mesh.points.at(corners[i]);
    area += Length(CrossProduct(mesh.points.at(corners[i + 1]) - a,
                                mesh.points.at(corners[i + 2]) - a)) /
            2;
  }
  return area;
}

TEST_F(MarkupMeshTest, EachBlockGivesAnElementInItsOwnColour) {
  const Entity markup = AddMarkup("note", MarkupWriter()
                                              .Polyline(kLine)
                                              .Colour(AddColour(1, 0, 0))
                                              .PushMatrix(Shift({10, 0, 0}))
                                              .Polyline(kLine)
                                              .Triangles(kTriangle));
  // Points are numbered as written: 0 and 1 for the first line, 2 and 3 for the shifted one, 4 to
  // 6 for the triangle. The last is (1, 1, 0) moved by the pushed matrix to (11, 1, 0).
  const SeenItem item = ConvertPart(PartWithMarkups({markup})).at(0);
  const Store::MeshPayload mesh = MeshOf(item.mesh);

  EXPECT_EQ(ListsOf(mesh.lineElements), (IndexLists{{0, 1, kPolylineEnd}, {2, 3, kPolylineEnd}}));
  EXPECT_EQ(ListsOf(mesh.faceElements), (IndexLists{{4, 5, 6}}));
  EXPECT_THAT(mesh.points.at(6), IsNear({11, 1, 0}));
  // The first line was written before any colour and comes out black. The colour then holds for
  // both the second line and the triangle.
  EXPECT_THAT(ColoursOf(item.lineMaterialMap), ElementsAre(kBlack, kRed));
  EXPECT_THAT(ColoursOf(item.faceMaterialMap), ElementsAre(kRed));
  EXPECT_EQ(mesh.flags, 6U);
  EXPECT_EQ(item.modifiers, 0x2821U);
  // The far corner comes from the shifted line, whose end (1, 2, 0) becomes (11, 2, 0).
  EXPECT_EQ(item.box, (Box3d{{0, 0, 0}, {11, 2, 0}}));
  // A remainder appears when a placed block leaves other geometry behind, as in the tests with
  // BeginMode below. Nothing is placed here.
  EXPECT_FALSE(item.remainder);
}

TEST_F(MarkupMeshTest, FillsAPolygonThatCrossesItself) {
  const Entity bowTie =
      AddMarkup("", MarkupWriter().Polygon({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}));
  // The edges cross at (1, 1), which leaves two triangles of base 2 and height 1, and so an area
  // of 1 + 1 = 2. Their directions are opposite, and a signed sum would give 0.
  EXPECT_NEAR(AreaOf(MeshOf(ConvertPart(PartWithMarkups({bowTie})).at(0).mesh)), 2, 1e-5);
}

TEST_F(MarkupMeshTest, OutlinesAndFillsCharactersAroundTheirHoles) {
  const std::string text = "A8O";
  size_t outlineCount = 0;
  double area = 0;  // Holes run the other way, and so count against it.
  for (char character : text) {
    for (const std::vector<Point2>& outline : OutlinesOf(character)) {
      ++outlineCount;
      // The sum has no term from the last point back to the first, so it is the enclosed area only
      // for an outline that ends where it starts.
      for (size_t i = 1; i < outline.size(); ++i) {
        area += (outline[i - 1].x * outline[i].y - outline[i].x * outline[i - 1].y) / 2;
      }
    }
  }

  const Entity markup =
      AddMarkup("", MarkupWriter().PushMatrix(Shift({0, 0, 7})).Font(3).Label(text));
  const SeenItem item = ConvertPart(PartWithMarkups({markup})).at(0);
  const Store::MeshPayload mesh = MeshOf(item.mesh);
  // A font size of 3 scales both directions, hence 3 * 3 = 9 times the area. AreaOf ignores
  // direction, so the sums agree only if the holes are really left open and not covered by
  // triangles of the other turn.
  EXPECT_NEAR(AreaOf(mesh), 9 * area, 1e-4);
  // Each outline, of a hole or of a body, becomes one closed-off polyline, so the end marks count
  // the outlines.
  EXPECT_EQ(std::ranges::count(mesh.lineElements.Indices(), kPolylineEnd), outlineCount);
  EXPECT_EQ(item.box.min.z, 7);
}

TEST_F(MarkupMeshTest, APlacedBlockMovesTheMarkupAndLeavesOtherLinesBehind) {
  // The first line comes before BeginMode and so stays outside the block. The second line and the
  // letter are inside it, at the position (4, 0, 0).
  const auto placed = [](MarkupOp mode) -> Entity {
    return AddMarkup("", MarkupWriter()
                             .Polyline({{5, 5, 5}, {6, 5, 5}})
                             .BeginMode(mode, {4, 0, 0})
                             .Polyline(kLine)
                             .Label("I"));
  };
  const std::vector<SeenItem> items =
      ConvertPart(PartWithMarkups({placed(MarkupOp::FrameDraw), placed(MarkupOp::FaceView)}));

  EXPECT_EQ(items.at(0).modifiers, 0x62839U);
  // The frame block also scales: x = 300 lands on 4 + 1 = 5, so a unit of the markup shrinks to
  // 1/300. The face block gets the bare shift.
  EXPECT_THAT(MatrixOf(items.at(0).matrix).TransformPoint({300, 0, 0}), IsNear({5, 0, 0}));
  EXPECT_EQ(items.at(1).modifiers, 0x2829U);
  EXPECT_EQ(MatrixOf(items.at(1).matrix), Shift({4, 0, 0}));

  for (const SeenItem& item : items) {
    // The mesh keeps points 0 and 1 of the line outside the block, but its first line element
    // starts at point 2. The outside line is drawn by the remainder instead.
    EXPECT_THAT(ListsOf(MeshOf(item.mesh).lineElements).at(0), ElementsAre(2, 3, kPolylineEnd));
    // The box spans both lines with (4, 0, 0) taken off: (6, 5, 5) gives the far corner (2, 5, 5),
    // and the start of kLine gives (-4, 0, 0).
    EXPECT_EQ(item.box, (Box3d{{-4, 0, 0}, {2, 5, 5}}));
    EXPECT_TRUE(item.placedBox.IsValid());

    const MarkupRemainder remainder = item.remainder.value();
    const Store::MeshPayload lines = MeshOf(remainder.mesh);
    // The remainder has a mesh of its own, numbered from 0 again, with the points where they were
    // written.
    EXPECT_THAT(lines.points, ElementsAre(IsNear({5, 5, 5}), IsNear({6, 5, 5})));
    EXPECT_EQ(ListsOf(lines.lineElements), (IndexLists{{0, 1, kPolylineEnd}}));
    EXPECT_TRUE(MatrixOf(remainder.matrixKey).IsIdentity());
    // This is the same word that an ordinary markup without a placed block gets in the first test.
    EXPECT_EQ(remainder.modifiers, 0x2821U);
  }
}

TEST_F(MarkupMeshTest, TextOnTheScreenHangsBelowItsPosition) {
  const Entity tessellation = MarkupWriter().Polyline(kLine).Label("I");
  // Both markups share one tessellation, so any difference between their meshes comes from the
  // screen position alone.
  Markup& onScreen = AddMarkup("", tessellation);
  onScreen.screenPosition = Point2{0.5, 0.5};
  const std::vector<SeenItem> items =
      ConvertPart(PartWithMarkups({onScreen, AddMarkup("", tessellation)}));

  EXPECT_EQ(items.at(0).modifiers, 0x2921U);
  EXPECT_EQ(items.at(1).modifiers, 0x2821U);
  const std::vector<Vec3f> lowered = MeshOf(items.at(0).mesh).points;
  const std::vector<Vec3f> upright = MeshOf(items.at(1).mesh).points;
  // Points 0 and 1 belong to the line, which keeps its height. Point 2 is the first of the letter
  // and moves down by 2.
  EXPECT_THAT(lowered.at(1), IsNear(kLine[1]));
  EXPECT_THAT(lowered.at(2) - upright.at(2), IsNear({0, -2, 0}));
}

TEST_F(MarkupMeshTest, ASharedMarkupKeepsItsColoursAndFillsAndPassesNoneOn) {
  const Entity markup =
      AddMarkup("", MarkupWriter()
                        .Fill(AddSolidPattern(AddColour(0, 0, 1)), {kTriangle})
                        .Fill(AddHatchingPattern({{.offset = {0, 1}}}), {kTriangle})
                        .Colour(AddColour(1, 0, 0))
                        .Polyline(kLine)
                        .BeginMode(MarkupOp::FaceView, {0, 3, 0})
                        .Polyline(kLine));
  // The markup is noted before the wire even though the wire is an ordinary item. That order
  // matters here: the wire is what would inherit colours, fills or a remainder that the builder
  // failed to drop.
  Part& part = PartWithMarkups({markup});
  part.items = {AddWire({kLine})};
  const std::vector<SeenItem> items = ConvertOccurrences(
      {AddOccurrence("first", part), AddOccurrence("second", part, AddTranslation({9, 0, 0}))});

  // This has to stop the test, because the items are indexed without a bounds check below.
  ASSERT_THAT(items, SizeIs(4));
  // The placed mesh, the remainder and the wire are stored once each, not once for each of the two
  // occurrences.
  EXPECT_EQ(MeshCount(), 3U);
  for (const auto& [item, x] : {std::pair(items[0], 0.0), std::pair(items[2], 9.0)}) {
    // The map names one element, because the line outside the block went to the remainder.
    EXPECT_THAT(ColoursOf(item.lineMaterialMap), ElementsAre(kRed));
    // The shift of the occurrence and that of the block add up, so the second markup stands at (9,
    // 3, 0). The remainder follows the occurrence alone. The fills take the full shift although
    // they were written before the block began.
    EXPECT_EQ(MatrixOf(item.matrix), Shift({x, 3, 0}));
    EXPECT_EQ(MatrixOf(item.remainder.value().matrixKey), Shift({x, 0, 0}));
    EXPECT_EQ(item.solidFills.at(0).matrix, Shift({x, 3, 0}).ToFloat3x4());
    EXPECT_EQ(item.hatchFills.at(0).matrix, Shift({x, 3, 0}).ToFloat3x4());
  }
  for (const SeenItem& wire : {items[1], items[3]}) {
    EXPECT_EQ(wire.lineMaterialMap, Store::kNoMaterialMap);
    EXPECT_EQ(wire.modifiers, 0U);
    EXPECT_THAT(wire.solidFills, IsEmpty());
    EXPECT_THAT(wire.hatchFills, IsEmpty());
    EXPECT_FALSE(wire.remainder);
  }
}

TEST_F(MarkupMeshTest, MarkupsCanBeTurnedOff) {
  options_.convertMarkups = false;
  const Entity markup = AddMarkup("", MarkupWriter().Polyline(kLine));
  // The markup is still walked and noted, so its item exists, but it names the empty mesh and
  // nothing is stored.
  EXPECT_EQ(ConvertPart(PartWithMarkups({markup})).at(0).mesh, Store::kEmptyMesh);
  EXPECT_EQ(MeshCount(), 0U);
}

TEST_F(MarkupMeshTest, AGroupIsOneMeshWhoseLinesAreStackedAnewInEachView) {
  const Graphics blue = {.style = AddColourStyle(0, 0, 1)};
  // Points 0 and 1 are the first line, 2 and 3 the second, and 4 to 6 the triangle.
  const Entity block = AddDrawingBlock(
      {AddDrawingEntity(MarkupWriter().Polyline(kLine), blue),
       AddDrawingEntity(MarkupWriter().Polyline(kLine).Triangles(kTriangle), blue)});
  const std::vector<SeenItem> items = ConvertPart(PartWithViews({block, block}));

  ASSERT_THAT(items, SizeIs(2));
  for (const SeenItem& item : items) {
    const std::vector<Vec3f> points = MeshOf(item.mesh).points;
    EXPECT_THAT(points.at(0), IsNear({0, 0, -9.99}));  // The group itself took the first step.
    // Each line lies 0.01 above the one before it, while the triangle stays at 0. The second view
    // shows the same heights, so the count starts over there and does not go on from -9.98.
    EXPECT_THAT(points.at(2), IsNear({0, 0, -9.98}));
    EXPECT_THAT(points.at(4), IsNear({0, 0, 0}));
    EXPECT_THAT(ColoursOf(item.lineMaterialMap), ElementsAre(kBlue, kBlue));
    EXPECT_THAT(ColoursOf(item.faceMaterialMap), ElementsAre(kBlue));
  }
}

TEST_F(MarkupMeshTest, AGroupLosesNoneOfItsOrdinaryTessellations) {
  const Entity wire = AddDrawingEntity(AddTess3DWire({kLine}));
  const Entity face = AddDrawingEntity(AddTriangle().tessellation);
  const Entity drawn = AddDrawingEntity(MarkupWriter().Polyline(kLine));
  const std::vector<SeenItem> items =
      ConvertPart(PartWithViews({AddDrawingBlock({wire, drawn, face}), AddDrawingBlock({face})}));

  const Store::MeshPayload mixed = MeshOf(items.at(0).mesh);
  // The ordinary wire and the drawn line share one mesh, and all its lines come before the points
  // of the face. Face corners are bare point indices here, without the normals that the face keeps
  // when it is alone in its group.
  EXPECT_EQ(ListsOf(mixed.lineElements), (IndexLists{{0, 1, kPolylineEnd}, {2, 3, kPolylineEnd}}));
  EXPECT_EQ(ListsOf(mixed.faceElements), (IndexLists{{4, 5, 6}}));
  EXPECT_THAT(MeshOf(items.at(1).mesh).normals, SizeIs(1));
}

TEST_F(MarkupMeshTest, RecordsTheFillsAndPicturesOfADrawing) {
  // The first point is repeated on purpose: the solid fill drops the copy and keeps 3 points, and
  // the hatching keeps all 4.
  const std::vector<Vec3d> loop = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const uint32_t hatching = AddHatchingPattern({{.origin = {1, 2}, .offset = {3, 4}, .angle = 5}});
  const Entity areas = AddDrawingEntity(MarkupWriter()
                                            .Fill(AddSolidPattern(AddColour(1, 0, 0)), {loop})
                                            .Fill(AddSolidPattern(0, true), {loop})
                                            .Fill(hatching, {loop})
                                            .Fill(hatching, {loop}));
  auto& picture = Add<DrawingPicture>();
  picture.picture = AddPicture({.width = 1, .height = 1, .bytes = {1, 2, 3}});
  picture.position = {1, 2};
  picture.extent = {3, 4};
  // The failure strikes the second hatching. Its fill must still be recorded, with a plain family
  // of spacing 0.1 in place of the pattern's own, while the first keeps the values given above.
  FailFunction("KVXGlobalGetGraphHatchingPatternData", Status::Error, 2);
  const SeenItem item = ConvertPart(PartWithViews({AddDrawingBlock({areas, picture})})).at(0);

  const SolidFill& solid = item.solidFills.at(0);
  EXPECT_THAT(solid.loops, ElementsAre(SizeIs(3)));
  EXPECT_EQ(solid.colour, kRed);
  EXPECT_THAT(Matrix4::FromFloat3x4(solid.matrix).GetTranslation(), IsNear({0, 0, -9.99}));
  // The view has a scale of 2, and the depth is half the height in the matrix: -9.99 / 2 = -4.995.
  EXPECT_FLOAT_EQ(solid.depth, -9.99F / 2);
  EXPECT_EQ(item.solidFills.at(1).colour, Store::Rgba{});

  EXPECT_THAT(item.hatchFills.at(0).loops, ElementsAre(SizeIs(4)));
  EXPECT_THAT(item.hatchFills.at(0).families, ElementsAre(testing::FieldsAre(1, 2, 3, 4, 5)));
  EXPECT_THAT(item.hatchFills.at(1).families, ElementsAre(testing::FieldsAre(0, 0, 0, 0.1, 0)));

  EXPECT_THAT(item.pictures,
              ElementsAre(testing::FieldsAre(Store::ImageKey{1}, 1, 2, 3, 4, true, false, true)));
}

TEST_F(MarkupMeshTest, APictureThatCannotBeStoredKeepsItsPlaceWithoutAnImage) {
  const auto placed = [](const Picture& image) -> Entity {
    auto& picture = Add<DrawingPicture>();
    picture.picture = AddPicture(image);
    return picture;
  };
  // The first picture has a format of bare number 7, the second has no bytes, and the third can be
  // stored. All three records stay in order, and the image keys count only what was stored, so the
  // third gets key 1.
  const Entity block = AddDrawingBlock({placed({.format = PictureFormat{7}, .bytes = {1}}),
                                        placed({.format = PictureFormat::Png}),
                                        placed({.width = 1, .height = 1, .bytes = {1, 2, 3}})});
  const auto image = [](Store::ImageKey key) { return testing::Field(&PictureRecord::image, key); };
  EXPECT_THAT(ConvertPart(PartWithViews({block})).at(0).pictures,
              ElementsAre(image(Store::kNoImage), image(Store::kNoImage), image({1})));
}

TEST_F(MarkupMeshTest, AnOperatorsOwnTessellationIsNoPartOfTheGroupAfterIt) {
  auto& block = Add<DrawingOperator>();
  block.tessellation = MarkupWriter().Triangles(kTriangle);
  // The operator's own triangle comes first and the group is inside it, so points left over from
  // the triangle would show up in the group's mesh.
  block.subEntities = {AddDrawingBlock({AddDrawingEntity(MarkupWriter().Polyline(kLine))})};

  const SeenItem group = ConvertPart(PartWithViews({block})).at(0);
  // Two points are those of the line alone. The triangle went into a separate mesh, which makes
  // the count 2.
  EXPECT_THAT(MeshOf(group.mesh).points, SizeIs(2));
  EXPECT_EQ(MeshCount(), 2U);
}

}  // namespace
}  // namespace ZR::Testing
