#include <algorithm>

#include "sample/scenes/scenes.h"
#include "standin/standin.h"
#include "support/plugin/conversion_test.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Streamed::Colour;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

using MarkupsAndViews = ConversionTest;

// The numbers expected as the second value of a tree link. They are literals, so they do not
// follow a change in the code under test.
constexpr uint8_t kEdge = 6, kCoEdge = 7, kFace = 9;

// The default ends matter: a test that places the stroke 10 further along x expects it to span
// (10, 0) to (14, 2).
Markup& AddStroke(Text name, Vec3d from = {0, 0, 0}, Vec3d to = {4, 2, 0}) {
  return AddMarkup(std::move(name), MarkupWriter().Polyline({from, to}));
}

// The view belongs to the owner as soon as this returns. Callers fill in the camera, planes,
// annotations or filters through the reference afterwards, which works as long as they do so
// before converting.
MarkupView& AddView(Occurrence& owner, Text name) {
  MarkupView& view = Add<MarkupView>(std::move(name));
  owner.views.push_back(view);
  return view;
}

// A part whose drawing has one sheet, which holds the view.
Part& AddPartWithDrawingView(DrawingView& view) {
  // The part gets no bodies, so all that is placed for it comes from the drawing.
  DrawingSheet& sheet = Add<DrawingSheet>();
  sheet.views = {view};
  Part& part = AddPart({});
  part.drawingModels = {AddDrawingModel({sheet})};
  return part;
}

// The result is a plain entity, ready for a list of linked items. A test that needs to set more
// than the target and the visibility gets the item back with Get<LinkedItem>.
Entity LinkTo(Entity target, Entity occurrence, bool shown = true) {
  LinkedItem& item = AddLinkedItem(target, occurrence);
  item.graphics = Graphics{.shown = shown};
  return item;
}

TEST_F(MarkupsAndViews, ShowcaseMarkupsCarryTheirMeaningAndLeadToTheirFacesAndEdges) {
  const Converted zrs = Convert(Sample::BuildShowcase());
  const Streamed::PlacedInstance& plate = zrs.PlacedUnder("plate");

  const TreeGeometry& length = zrs.Geometry("Length");
  // A link is the key of the placed instance, the type of the entity and its index there: the
  // dimension leads to the first two faces of the plate.
  EXPECT_THAT(length.links,
              ElementsAre(TreeLink{plate.key, kFace, 0}, TreeLink{plate.key, kFace, 1}));
  EXPECT_THAT(AttributeTexts(length.attributes),
              ElementsAre("Markup Type=DIMENSION", "Dimension type=Distance", "Value=40.000000",
                          "Tol sup=0.100000", "Tol inf=-0.100000", "Unit=mm"));
  EXPECT_EQ(length.instances.at(0).cascadedValue, 2u) << "its layer";
  const Streamed::PlacedInstance& drawn = zrs.Placed(length.instances[0].instanceKey);
  // The dimension line runs from x = 0 to x = 40, in keeping with the value of 40 among the
  // attributes.
  EXPECT_THAT(drawn.lines, Contains(std::array<Streamed::Point, 2>{{{0, -45, 2}, {40, -45, 2}}}));
  EXPECT_FALSE(drawn.triangles.empty()) << "its text";

  EXPECT_THAT(AttributeTexts(zrs.Geometry("Base").attributes),
              ElementsAre("Markup Type=DATUM FEATURE", "Text=A"));

  // The frame has an edge of its own, and its datum's face.
  const TreeGeometry& position = zrs.Geometry("Position");
  EXPECT_THAT(AttributeTexts(position.attributes),
              testing::IsSupersetOf({"Markup Type=GD&T", "Frame1/Row1/Tolerance Value=0.050000",
                                     "Frame1/Row1/Primary Datum Ref.=A"}));
  // The index of the edge is left open here, because the check below finds out whether it is the
  // right one.
  ASSERT_THAT(position.links, ElementsAre(testing::FieldsAre(plate.key, kEdge, testing::_),
                                          TreeLink{plate.key, kFace, 4}));
  // The index of an edge link counts the lines of the linked instance, so it must lead to the line
  // along this side of the plate. The ends may come in either order.
  EXPECT_THAT(
      plate.lines.at(position.links[0].index),
      testing::UnorderedElementsAre(Streamed::Point{0, -40, 2}, Streamed::Point{40, -40, 2}));

  EXPECT_NE(zrs.Placed(zrs.Geometry("Note").instances.at(0).instanceKey).instance.modifiers & 0x100,
            0u);
}

TEST_F(MarkupsAndViews, ShowcaseViewsHaveTheirCamerasListsPlanesAndOutline) {
  const Converted zrs = Convert(Sample::BuildShowcase());
  const TreeAssembly& showcase = zrs.tree.root.Named("showcase");
  const uint32_t plate = showcase.Named("plate").id;

  const TreeView& overview = zrs.View("Overview");
  EXPECT_TRUE(overview.defaultView && !overview.annotationView && !overview.outline);
  // The first value tells a perspective camera from an orthographic one. Position, target and up
  // direction follow, then the width and the height.
  EXPECT_THAT(overview.camera.value(),
              testing::FieldsAre(true, TreeVector{60, -80, 60}, TreeVector{60, 0, 0},
                                 TreeVector{0, 0, 1}, 150, 100));
  EXPECT_THAT(overview.shownNodes, ElementsAre(plate));
  EXPECT_THAT(overview.hiddenNodes, ElementsAre(showcase.Named("blocks").id));
  // A plane is its normal and an offset, with normal · p + offset = 0 on the plane: this one lies
  // at z = 4.
  EXPECT_THAT(overview.planes, ElementsAre(std::array<float, 4>{0, 0, 1, -4}));
  EXPECT_THAT(overview.markupInstances,
              ElementsAre(zrs.Geometry("Note").instances.at(0).instanceKey));
  // A view names its filters by number, and 0 is the number held by the only filter of the node,
  // checked next.
  EXPECT_THAT(overview.filters, ElementsAre(0));
  EXPECT_THAT(showcase.filters,
              ElementsAre(TreeFilter{true, 0, "Bodies only", true, true, {1}, true, {plate}}));
  EXPECT_THAT(showcase.layers, ElementsAre(TreeLayer{1, "bodies"}, TreeLayer{2, "markups"}));

  // The streamed content opens with the camera of the default view, so the position, target and
  // extents are those of the overview above.
  const Streamed::Camera start = zrs.content.views.at(0).camera.value();
  EXPECT_THAT(start,
              testing::FieldsAre(2u, 0u, Streamed::Point{60, -80, 60}, Streamed::Point{60, 0, 0},
                                 Streamed::Point{0, 0, 1}, 150, 100));

  const TreeView& top = zrs.View("Top");
  EXPECT_TRUE(top.annotationView);
  EXPECT_EQ(top.markupInstances.size(), 3u);
  EXPECT_THAT(top.camera.value(),
              testing::FieldsAre(false, TreeVector{0, -40, 3}, TreeVector{0, -40, 2},
                                 TreeVector{0, 1, 0}, -1, -1));
  // The outline is an instance of its own: a rectangle of four lines with a colour, found through
  // the view and not through a markup.
  const Streamed::PlacedInstance& outline = zrs.Placed(top.outline.value().instanceKey);
  EXPECT_EQ(outline.lines.size(), 4u);
  EXPECT_EQ(outline.instance.flags, 7u);
  EXPECT_EQ(outline.instance.modifiers, 97u);
  EXPECT_EQ(zrs.MaterialOf(outline, Streamed::kLines), (Colour{1, 1, 0, 1}));
}

TEST_F(MarkupsAndViews, TheShowcaseSheetHasItsFrameViewFillHatchAndPicture) {
  const Converted zrs = Convert(Sample::BuildShowcase());
  const TreeAssembly& sheet = zrs.tree.root.Named("drawing").Named("Sheet 1");
  EXPECT_TRUE(zrs.tree.hasDrawings);
  EXPECT_EQ(sheet.references.at(0).name, "frame");
  EXPECT_THAT(zrs.PlacedUnder("Sheet 1"), Spans({0, 0, 0}, {105, 74, 0}));

  // The drawing's occurrence is at (0, 50), and the view at (10, 20) on the sheet.
  std::vector<Box3f> clipped;
  // The references of the view come without a label for their kind, so the loop sorts them: a clip
  // region marks a fill or a hatch, a textured material marks the picture, and the rest are
  // strokes and text.
  size_t strokes = 0, textTriangles = 0, pictures = 0;
  for (const TreeInstance& reference : sheet.Named("Front").references) {
    const Streamed::PlacedInstance& placed = zrs.Placed(reference.instanceKey);
    const auto material = zrs.content.materials.find(placed.instance.materials[Streamed::kFaces]);
    if (placed.instance.clipRegion != 0) {
      const Streamed::ClipItem& item = zrs.content.clipRegions.at(placed.instance.clipRegion).at(0);
      // The box starts empty and grows over the corners of the clip polygon.
      Box3f& box = clipped.emplace_back();
      for (const auto& [x, y, z] : zrs.content.polyPolygons.at(item.polyPolygons.at(0)).at(0)) {
        // The polygon is stored in coordinates of its own, and the matrix of the clip item takes
        // it to where it is drawn. Without it the boxes could not be compared with positions on
        // the sheet.
        const Streamed::Point p = Streamed::Apply(zrs.content.matrices.at(item.matrix), {x, y, z});
        // The depth is set to zero, since only the place on the sheet is of interest here.
        box.Merge(Vec3d{p[0], p[1], 0}.As<float>());
      }
      // A fill brings triangles and a hatch brings lines. A clip region around neither would draw
      // nothing.
      EXPECT_FALSE(placed.triangles.empty() && placed.lines.empty());
    } else if (const auto* textured = std::get_if<Streamed::TexturedMaterial>(&material->second)) {
      EXPECT_THAT(placed, Spans({60, 70, 0}, {80, 80, 0}));
      pictures += zrs.content.images.at(textured->textures[0].at(0).image).full.has_value();
    } else {
      strokes += placed.lines.size();
      textTriangles += placed.triangles.size();
    }
  }
  // The two shifts add up to (10, 70), so in the coordinates of the view the boxes start at (25,
  // 0) and (38, 0), and each is 10 by 10.
  EXPECT_THAT(clipped,
              ElementsAre(Box3f{{35, 70, 0}, {45, 80, 0}}, Box3f{{48, 70, 0}, {58, 80, 0}}));
  // Lower bounds only, because the number of triangles depends on how the text is cut up.
  EXPECT_GE(strokes, 2u);
  EXPECT_GT(textTriangles, 0u);
  EXPECT_EQ(pictures, 1u);
}

// Both occurrences use one part and so one drawing view. If the second use referred to the fill of
// the first, its left edge would be at 0 and not at 10.
TEST_F(MarkupsAndViews, EachUseOfADrawingRefersToItsOwnFills) {
  DrawingView& view = Add<DrawingView>("view");
  view.blocks = {AddDrawingBlock({AddDrawingEntity(
      MarkupWriter().Fill(AddSolidPattern(AddColour(1, 0, 0)), {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}}),
      Graphics{})})};
  Part& part = AddPartWithDrawingView(view);

  const Converted zrs = Convert(AddModelFile(
      {AddOccurrence("a", part), AddOccurrence("b", part, AddTranslation({10, 0, 0}))}));
  for (const auto& [use, left] : {std::pair("a", 0), {"b", 10}}) {
    const Streamed::PlacedInstance& fill =
        zrs.Placed(zrs.tree.root.Named(use).Named("view").references.back().instanceKey);
    // Shows that the last reference of the view is indeed the fill, before its position is
    // compared.
    EXPECT_NE(fill.instance.clipRegion, 0u);
    EXPECT_EQ(BoxOf(fill).min.x, left);
  }
}

TEST_F(MarkupsAndViews, APictureWithoutAUsableImageIsAnUntexturedQuad) {
  // Each picture has its lower left corner at (x, 1) and is 3 wide and 4 high, which is why the
  // quads below reach from y = 1 to y = 5.
  const auto placed = [](const Picture& image, double x) -> Entity {
    auto& picture = Add<DrawingPicture>();
    picture.picture = AddPicture(image);
    picture.position = {x, 1};
    picture.extent = {3, 4};
    return picture;
  };
  DrawingView& view = Add<DrawingView>("view");
  // Two ways to have no usable image: a format number given by a cast, with one byte of data, and
  // a PNG without any bytes.
  view.blocks = {AddDrawingBlock({placed({.format = PictureFormat{7}, .bytes = {1}}, 0),
                                  placed({.format = PictureFormat::Png}, 10)})};
  Part& part = AddPartWithDrawingView(view);

  const Converted zrs = Convert(AddModelFile({AddOccurrence("a", part)}));
  // The block comes first, then its pictures.
  const std::vector<TreeInstance>& references = zrs.tree.root.Named("a").Named("view").references;
  ASSERT_EQ(references.size(), 3u);
  for (const auto& [quad, left] : {std::pair(references[1], 0.0), {references[2], 10.0}}) {
    const Streamed::PlacedInstance& placed = zrs.Placed(quad.instanceKey);
    EXPECT_THAT(placed, Spans({left, 1, 0}, {left + 3, 5, 0}));
    // The material keeps the textured kind but has no texture in its first list, and its colour is
    // white. The picture thus still takes up its place on the sheet.
    const auto& material = zrs.MaterialOf<Streamed::TexturedMaterial>(placed);
    EXPECT_THAT(material.textures[0], IsEmpty());
    EXPECT_EQ(material.colours[0], (Colour{1, 1, 1, 1}));
  }
}

TEST_F(MarkupsAndViews, ABlockWithSeveralPlacedMarkupsIsMovedAndShrunkOnce) {
  // The stroke is 300 long and drawn in a frame at (2, 1, 0). The polyline lies between the begin
  // and the end of that mode, so the frame applies to it.
  const auto placed = [](Vec3d from) -> Entity {
    return AddDrawingEntity(MarkupWriter()
                                .BeginMode(MarkupOp::FrameDraw, {2, 1, 0})
                                .Polyline({from, from + Vec3d{300, 0, 0}})
                                .EndMode(MarkupOp::FrameDraw));
  };
  DrawingView& view = Add<DrawingView>("view");
  // Both markups of the block share one frame, and the second stroke starts 300 above the first.
  view.blocks = {AddDrawingBlock({placed({0, 0, 0}), placed({0, 300, 0})})};
  Part& part = AddPartWithDrawingView(view);

  const Converted zrs = Convert(AddModelFile({AddOccurrence("a", part)}));
  const TreeInstance& block = zrs.tree.root.Named("a").Named("view").references.at(0);
  // A length of 300 comes out as one unit. Shrinking each markup and then the block again would
  // give 1/90000.
  constexpr double kShrunk = 1.0 / 300;
  // The matrix of the block holds both the scale and the shift to (2, 1, 0), for all its markups
  // together. The entries are compared with a tolerance of a few rounding steps because 1/300 has
  // no exact double.
  EXPECT_THAT(block.matrix,
              testing::Pointwise(testing::DoubleEq(),
                                 TreeMatrix{kShrunk, 0, 0, 0, kShrunk, 0, 0, 0, kShrunk, 2, 1, 0}));
  // Each stroke is a unit long where it is drawn, the second one a unit above the first; the view
  // pushes each back a little.
  EXPECT_THAT(zrs.Placed(block.instanceKey), Spans({2, 1, -10 * kShrunk}, {3, 2, -9.99 * kShrunk}));
}

// The father has a part of its own as well as a son, so the markup of the part has to be handled
// beside the son. Its layer, set on the markup itself, must not get lost on that way.
TEST_F(MarkupsAndViews, APartsMarkupKeepsItsLayerWhenItsOccurrenceHasSons) {
  Markup& stroke = AddStroke("stroke");
  stroke.graphics = Graphics{.layer = 5};
  Part& part = AddPart({AddBox()});
  part.annotations = {AddAnnotation(stroke)};
  Occurrence& father = AddOccurrence("father", part);
  father.sons = {AddOccurrence("son")};

  const Converted zrs = Convert(AddModelFile({father}));
  EXPECT_EQ(zrs.Geometry("stroke").instances.at(0).cascadedValue, 5u);
}

TEST_F(MarkupsAndViews, LinksOutOfRangeAddNothingAndRingsOfMarkupsEnd) {
  BrepModel& box = AddBox();
  // All links refer to the same box. A path gives the face, then the loop in that face, then the
  // edge or co-edge in that loop, each counted from 0.
  const auto link = [&](EntityType type, std::vector<uint32_t> path) -> Entity {
    return AddLinkedItem(AddTopologyReference(box.brepData, type, std::move(path)));
  };
  DatumMarkup& first = AddDatumFeature("first", "A");
  DatumMarkup& second = AddDatumFeature("second", "B");
  // A box has faces 0 to 5, one loop in each and four edges in a loop. So 6 is no face, loop 1 and
  // edge 4 do not exist, and the empty path and the one of two numbers are too short. Only face 3
  // is left, and the link to the second markup.
  first.linkedItems = {link(EntityType::Face, {6}),       link(EntityType::Face, {}),
                       link(EntityType::Edge, {6, 0, 0}), link(EntityType::Edge, {0, 1, 0}),
                       link(EntityType::Edge, {0, 0, 4}), link(EntityType::Edge, {0, 0}),
                       link(EntityType::Face, {3}),       AddLinkedItem(second)};
  // The second markup links back to the first, which closes the ring. This has to wait until both
  // exist.
  second.linkedItems = {AddLinkedItem(first), link(EntityType::CoEdge, {0, 0, 2})};
  Part& part = AddPart({box});
  part.annotations = {AddAnnotation(first)};

  const Converted zrs = Convert(AddModelFile({AddOccurrence("box", part)}));
  const uint32_t key = zrs.PlacedUnder("box").key;
  // The links of a linked markup are added to those of the first. Co-edge 2 of the first loop of
  // face 0 has no others before it, so its index is 2.
  EXPECT_THAT(zrs.Geometry("first").links,
              ElementsAre(TreeLink{key, kFace, 3}, TreeLink{key, kCoEdge, 2}));
  EXPECT_EQ(CallCount("KVXTopoBrepDataGetFaces"), 2u) << "one list for all links, and its release";
}

TEST_F(MarkupsAndViews, AMarkupOfASharedPartHasANodeUnderEachOccurrence) {
  BrepModel& box = AddBox();
  Markup& stroke = AddStroke("stroke");
  // The link names a face of the shared box but no occurrence. Which placed box is meant follows
  // from the occurrence under which the markup is met.
  stroke.linkedItems = {AddLinkedItem(AddTopologyReference(box.brepData, EntityType::Face, {1}))};
  AnnotationItem& annotation = AddAnnotation(stroke);
  annotation.attributes = {{"Author", {{.value = Text("me")}}}};
  Part& part = AddPart({box});
  part.annotations = {annotation};

  const Converted zrs = Convert(AddModelFile(
      {AddOccurrence("a", part), AddOccurrence("b", part, AddTranslation({10, 0, 0}))}));
  // Taken from the second occurrence, since a node made for the first one only, or a link that
  // still led to the first box, would show up here.
  const TreeGeometry& second = zrs.tree.root.Named("b").geometries.at(0);
  EXPECT_THAT(zrs.Placed(second.instances.at(0).instanceKey), Spans({10, 0, 0}, {14, 2, 0}));
  EXPECT_THAT(second.links, ElementsAre(TreeLink{zrs.PlacedUnder("b").key, kFace, 1}));
  // The attributes are converted for each node, and the author must not pile up with every further
  // use of the part.
  EXPECT_THAT(AttributeTexts(second.attributes), Contains("Author=me").Times(1));
}

TEST_F(MarkupsAndViews, ADefaultViewMayChooseTheShownMarkupsAndSomeViewsAreNone) {
  Occurrence& root = AddOccurrence("root");
  root.annotations = {AddAnnotation(AddStroke("chosen")), AddAnnotation(AddStroke("other"))};
  // A set that contains the one annotation and itself: collecting the annotations of the view has
  // to end all the same.
  AnnotationSet& ring = AddAnnotationSet({root.annotations[0]});
  ring.annotations.push_back(ring);
  MarkupView& start = AddView(root, "start");
  start.isDefault = true;
  start.annotations = {ring};
  // Three views that must not arrive: one has no graphics, one is marked as removed, and one has
  // an occurrence where its camera should be. The start view has no display parameters at all, and
  // that is no reason to drop it.
  AddView(root, "without graphics").graphics.reset();
  AddView(root, "removed").graphics->removed = true;
  AddView(root, "with a broken camera").displayParameters = AddDisplayParameters(root);
  const Entity modelFile = AddModelFile({root});

  // Without the flag the default view leaves the other markups as they are, which is the state to
  // compare with.
  EXPECT_TRUE(Convert(modelFile).Geometry("other").shown);
  // Changes the view inside the model that was just converted, so the second conversion differs
  // from the first by this flag only.
  start.flags[1] = 1;
  const Converted zrs = Convert(modelFile);
  EXPECT_TRUE(zrs.Geometry("chosen").shown);
  EXPECT_FALSE(zrs.Geometry("other").shown);
  EXPECT_THAT(zrs.tree.root.Named("root").views,
              ElementsAre(testing::Field(&TreeView::name, "start")));
  EXPECT_THAT(zrs.View("start").flags, ElementsAre(false, true, false, false, false, false));
  EXPECT_FALSE(zrs.View("start").camera);
  // With the option off the node has no views, not even the valid one.
  EXPECT_THAT(ConvertWith(modelFile, {.treeViews = false}).tree.root.Named("root").views,
              IsEmpty());
}

TEST_F(MarkupsAndViews, AViewOutlivesAnnotationsThatCannotBeRead) {
  Occurrence& root = AddOccurrence("root");
  root.annotations = {AddAnnotation(AddStroke("stroke"))};
  // The view has an empty set and a single annotation, so the two kinds can fail one at a time.
  AddView(root, "view").annotations = {AddAnnotationSet({}), root.annotations[0]};
  const Entity modelFile = AddModelFile({root});

  FailFunction("KVXMkpAnnotationSetGet");
  // The set cannot be read, but the annotation beside it still counts.
  EXPECT_EQ(Convert(modelFile).View("view").markupInstances.size(), 1u);
  FailFunction("KVXMkpAnnotationItemGet");
  // Now nothing is left to show. Looking the view up by name still has to succeed, which is the
  // point of the test.
  EXPECT_THAT(Convert(modelFile).View("view").markupInstances, IsEmpty());
}

// The position (1, 0, 5) turns into (0, 1, 5), doubles to (0, 2, 10) and is lifted to (0, 2, 20).
// The target goes from (1, 0, 0) to (0, 2, 10) in the same way.
TEST_F(MarkupsAndViews, CamerasAndClippingPlanesMoveWithTheirOccurrenceButKeepTheirExtents) {
  // Turns x into y and y into -x, doubles, and lifts by 10.
  Occurrence& root = AddOccurrence("root", {},
                                   AddPlacement({.origin = {0, 0, 10},
                                                 .firstAxis = {0, 1, 0},
                                                 .secondAxis = {-1, 0, 0},
                                                 .scale = {2, 2, 2}}));
  for (const bool isOrthographic : {false, true}) {
    Camera& camera = Add<Camera>();
    camera.isOrthographic = isOrthographic;
    camera.position = {1, 0, 5};
    camera.target = {1, 0, 0};
    camera.xField = 3;
    // The list of planes begins with an empty entry, which has to be skipped: just one plane is
    // expected in the view.
    AddView(root, isOrthographic ? "orthographic" : "perspective").displayParameters =
        AddDisplayParameters(camera, {{}, AddPlane({.origin = {0, 0, 1}})});
  }

  const Converted zrs = Convert(AddModelFile({root}));
  // The up direction is turned but neither doubled nor lifted, so it keeps its length of one.
  constexpr TreeVector kPosition = {0, 2, 20}, kTarget = {0, 2, 10}, kUp = {-1, 0, 0};
  // The width of 15 is the field of 3 times 5, the distance between position and target before the
  // occurrence doubles it to 10.
  EXPECT_THAT(zrs.View("perspective").camera.value(),
              testing::FieldsAre(true, kPosition, kTarget, kUp, 15, 5));
  EXPECT_THAT(zrs.View("orthographic").camera.value(),
              testing::FieldsAre(false, kPosition, kTarget, kUp, 6, 2));
  // The plane at z = 1 moves to 2 * 1 + 10 = 12. Its normal stays a unit vector, so the offset is
  // -12.
  EXPECT_THAT(zrs.View("perspective").planes, ElementsAre(std::array<float, 4>{0, 0, 1, -12}));
}

TEST_F(MarkupsAndViews, AnOutlineHasAMarginOnlyInAPlaneThatFacesAlongAnAxis) {
  Occurrence& root = AddOccurrence("root");
  root.annotations = {AddAnnotation(AddStroke("flat", {0, 0, 0}, {10, 5, 0})),
                      AddAnnotation(AddStroke("upright", {0, 0, 0}, {8, 6, 2})),
                      AddAnnotation(AddStroke("level", {0, 0, 0}, {10, 0, 0}))};
  // The second plane has the normal (0.6, -0.8, 0), which lies along no axis. The upright stroke
  // lies in it, since (8, 6) is 10 times (0.8, 0.6).
  const Placement planes[] = {{}, {.firstAxis = {0.8, 0.6, 0}, .secondAxis = {0, 0, 1}}, {}};
  for (size_t i = 0; i < 3; ++i) {
    MarkupView& view = AddView(root, std::to_string(i));
    // Plane, stroke and view belong together by their index, which is also the name of the view.
    view.plane = AddPlane(planes[i]);
    view.annotations = {root.annotations[i]};
  }
  const Converted zrs = Convert(AddModelFile({root}));
  // The margin is a tenth of the extent on each side: 1 for the width of 10 and 0.5 for the height
  // of 5. The upright outline below fits its stroke exactly.
  EXPECT_THAT(zrs.Placed(zrs.View("0").outline.value().instanceKey),
              Spans({-1, -0.5, 0}, {11, 5.5, 0}));
  EXPECT_THAT(zrs.Placed(zrs.View("1").outline.value().instanceKey), Spans({0, 0, 0}, {8, 6, 2}));
  EXPECT_FALSE(zrs.View("2").outline) << "it would have no height";
}

TEST_F(MarkupsAndViews, LinkedItemsShowHideAndMoveTheirNodes) {
  BrepModel& box = AddBox();
  Occurrence& son = AddOccurrence("son", AddPart({box}), AddPlacement({.scale = {2, 2, 2}}));
  Occurrence& root = AddAssembly("root", {son});
  // Targets the occurrence itself, so it moves and shows the node of the son and not its geometry.
  auto& moved = Get<LinkedItem>(LinkTo(son, son));
  moved.coordinateSystem = AddCoordinateSystem(AddTranslation({8, 0, 0}));
  // Would hide the son, but it also names the root as its second occurrence. The son is still
  // listed as shown below, so this link has no effect on it.
  auto& ownOccurrence = Get<LinkedItem>(LinkTo(son, son, false));
  ownOccurrence.secondOccurrence = root;
  // The box is shown, hidden and shown again, and ends up among the hidden nodes only: a later
  // link does not bring it back.
  AddView(root, "view").linkedItems = {LinkTo(box, son, true), LinkTo(box, son, false),
                                       LinkTo(box, son, true), moved,
                                       ownOccurrence,          LinkTo(AddPointSet({}), son)};

  const Converted zrs = ConvertWith(AddModelFile({root}), {});
  const TreeAssembly& node = zrs.tree.root.Named("son");
  const TreeView& view = zrs.View("view");
  EXPECT_THAT(view.hiddenNodes, ElementsAre(node.references.at(0).id));
  EXPECT_THAT(view.shownNodes, ElementsAre(node.id));
  // The matrix is relative to the placement of the son, which doubles. Undoing that gives a scale
  // of 0.5, and the shift of 8 becomes 4.
  EXPECT_THAT(view.matrices,
              ElementsAre(Pair(node.id, TreeMatrix{0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 4, 0, 0})));
  // A link that cannot be used is reported in the log, and the conversion goes on with the others.
  EXPECT_THAT(logger.lines, Contains("4 1 Unexpected link reference type"));
}

TEST_F(MarkupsAndViews, FiltersHaveNumbersOfTheirOwnAndAViewFindsThoseLikeIts) {
  BrepModel& box = AddBox();
  // Makes a new entity on each call, so two filters with the same layers are alike but not the
  // same.
  const auto addFilter = [&](std::vector<uint32_t> layers) -> Entity {
    Filter& filter = Add<Filter>("filter");
    filter.layers = std::move(layers);
    filter.references = {AddReference(box)};
    return filter;
  };
  const Entity part = AddPart({box});
  Occurrence& a = AddOccurrence("a", part);
  Occurrence& b = AddOccurrence("b", part);
  // Both occurrences use one filter entity, yet each node gets a filter with a number of its own:
  // 0 for the first, then 1 to 3 for the second with its list.
  a.filter = b.filter = addFilter({1, 2});
  b.filters = {addFilter({1, 2}), addFilter({3})};
  AddView(b, "view").filters = {addFilter({1, 2}), b.filters[1]};

  const Converted zrs = Convert(AddModelFile({a, b}));
  const TreeAssembly& second = zrs.tree.root.Named("b");
  ASSERT_EQ(second.filters.size(), 3u);
  EXPECT_FALSE(second.filters[0].fromList);
  // The filter refers to the box of the shared part, which stands for its reference under both
  // occurrences.
  EXPECT_THAT(second.filters[0].nodes, ElementsAre(zrs.tree.root.Named("a").references.at(0).id,
                                                   second.references.at(0).id));
  // The view's first filter is a separate entity with the content of numbers 1 and 2, so it finds
  // both, and its second one is number 3. Number 0 has the same content but belongs to the other
  // occurrence.
  EXPECT_THAT(zrs.View("view").filters, ElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace ZR::Testing
