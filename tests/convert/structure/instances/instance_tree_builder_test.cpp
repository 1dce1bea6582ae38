#include "convert/structure/instances/instance_tree_builder.h"

#include <cmath>

#include "base/logger.h"
#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "standin/standin.h"
#include "support/host/host_test.h"
#include "support/near.h"
#include "support/stored_model.h"
#include "traversal/created_block_list.h"
#include "traversal/walks/model_walk.h"

namespace ZR {
namespace {

using namespace StandIn;
using Store::InstanceKey;
using Testing::IsNear;

const std::vector<Vec3d> kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Holds the model, the container and the builder of one conversion. Walk registers a new set of
// visitors, so it is meant to run once in a test.
class InstanceTreeBuilderTest : public Testing::HostTest {
 protected:
  // Runs the first walk of a conversion.
  void Walk(std::vector<Entity> roots, bool convertMarkups = true) {
    // Several tests share a part between occurrences and expect its items to be recorded under
    // each of them.
    container_.SetWalkSharedPartsAgain(true);
    container_.SetCreatedBlocks(&blocks_);
    container_.AddVisitor(std::make_unique<MatrixWriter>(container_, model_.Get()));
    container_.AddVisitor(std::make_unique<MaterialResolver>(&sink_, container_, true))
        .SetModel(model_.Get(), true);
    const MeshBuilderOptions options{.convertMarkups = convertMarkups, .computeProperties = true};
    container_.AddVisitor(std::make_unique<MeshBuilder>(container_, options, model_.Get()));
    // The container owns the builder, and builder_ merely borrows it. The builder joins after the
    // visitors for matrices, materials and meshes, whose results its instances refer to.
    builder_ = &container_.AddVisitor(
        std::make_unique<InstanceTreeBuilder>(sink_, container_, convertMarkups));
    builder_->SetModel(model_.Get());
    // A failed ASSERT returns from this helper but not from the test that called it, so the test
    // goes on with whatever was recorded.
    ASSERT_EQ(WalkModelFile(ModelFileHolder(AddModelFile(std::move(roots))), container_),
              Status::Ok);
  }

  PartRecord& RecordOf(Entity occurrence) const {
    PartRecord* record = builder_->FindPartRecord(occurrence);
    // Throwing makes a missing record fail the one test, where dereferencing null could bring down
    // the whole run.
    return record != nullptr ? *record : throw std::out_of_range("no record");
  }

  // Of a drawing view under the first occurrence that the walk meets.
  PartRecord& ViewRecordOf(Entity view) const {
    PartRecord* record = builder_->FindViewRecord(view, OccurrencePlace{0});
    return record != nullptr ? *record : throw std::out_of_range("no record");
  }

  static InstanceKey KeyOf(const PartRecord& record, Entity item) {
    const auto found = std::ranges::find(record.Items(), item, &ItemInstance::entity);
    // An item that is not in the record gives a default key.
    return found != record.Items().end() ? found->instance.key : InstanceKey{};
  }
  InstanceKey KeyOf(Entity owner, Entity item) const { return KeyOf(RecordOf(owner), item); }

  Testing::StoredModel model_;
  LoggerMessageSink sink_;
  CreatedBlockList blocks_;
  VisitorContainer container_;
  InstanceTreeBuilder* builder_ = nullptr;
};

TEST_F(InstanceTreeBuilderTest, EachOccurrenceOfAPartPlacesTheSameMeshesInItsOwnWay) {
  BrepModel& box = AddBox();
  // The box lies 5 up through its own coordinate system while the wire has none, so the two can
  // tell an item's placement from its occurrence's.
  box.coordinateSystem = AddCoordinateSystem(AddTranslation({0, 0, 5}));
  const Entity wire = AddWire({kTriangle});
  const Entity part = AddPart({box, wire});
  Occurrence& red = AddOccurrence("red", part, AddTranslation({10, 0, 0}));
  red.graphics = Graphics{.style = AddColourStyle(1, 0, 0)};
  Occurrence& hidden = AddOccurrence("hidden", part, AddTranslation({20, 0, 0}));
  hidden.graphics = Graphics{.style = AddColourStyle(0, 0, 1), .shown = false};
  const Entity root = AddAssembly("root", {red, hidden}, AddTranslation({0, 100, 0}));
  Walk({root});

  // Two items make two meshes, however many occurrences show them, but each occurrence adds its
  // own two instances: 2 × 2 = 4.
  EXPECT_EQ(model_.Tables().meshes.size(), 3);  // with the built-in one
  EXPECT_EQ(model_.Tables().instances.size(), 4);
  // The assembly holds occurrences and no part of its own, so it gets no record.
  EXPECT_EQ(builder_->FindPartRecord(root), nullptr);
  for (const Entity item : {Entity(box), wire}) {
    const Store::InstanceEntry& first = model_.Instance(KeyOf(red, item));
    const Store::InstanceEntry& second = model_.Instance(KeyOf(hidden, item));
    EXPECT_EQ(first.mesh, second.mesh);
    EXPECT_EQ(first.flags, 7);
    EXPECT_EQ(second.flags, 0);
  }
  // The offsets add up along the path: x from the occurrence, y = 100 from the root and z from the
  // item.
  EXPECT_EQ(model_.PositionOf(KeyOf(red, box)), (Vec3d{10, 100, 5}));
  EXPECT_EQ(model_.PositionOf(KeyOf(hidden, wire)), (Vec3d{20, 100, 0}));
  EXPECT_EQ(model_.FaceColourOf(KeyOf(red, box)), (Store::Rgba{1, 0, 0, 1}));
  EXPECT_EQ(model_.FaceColourOf(KeyOf(hidden, box)), (Store::Rgba{0, 0, 1, 1}));

  const BatchInstance& recorded = RecordOf(hidden).Items()[0].instance;
  // The recorded matrix is relative to the occurrence. It has the item's own 5 but none of the 10,
  // 20 or 100 from above, unlike the position stored in the model.
  EXPECT_EQ(recorded.matrix.GetTranslation(), (Vec3d{0, 0, 5}));
  EXPECT_FALSE(recorded.visible);
  // The hidden occurrence at x = 20 does not widen the box. The z range starts at 0 because of the
  // wire and ends at 6 with the top of the raised box.
  EXPECT_EQ(builder_->GetModelBox(), (Box3d{{10, 100, 0}, {11, 101, 6}}));
}

TEST_F(InstanceTreeBuilderTest, SetsHaveARecordUnderEachOccurrenceWhichKnowsTheirBreps) {
  const BrepModel& inner = AddBox({0, 0, 0}, {1, 2, 3});
  const Entity points = AddPointSet(kTriangle);
  const Entity triangle = AddTriangle();
  const Entity innerSet = AddSet({inner});
  const Entity outerSet = AddSet({innerSet, points});
  const Entity part = AddPart({outerSet, triangle});
  const Entity a = AddOccurrence("a", part);
  const Entity b = AddOccurrence("b", part, AddTranslation({5, 0, 0}));
  // This occurrence holds the inner set directly, without the outer one, and is walked between a
  // and b, so a record looked up under the wrong place would be noticed.
  const Entity other = AddOccurrence("another part with the set", AddPart({innerSet}));
  Walk({a, other, b});

  // a and b place the box, the points and the triangle, and the other part just the box: 3 + 1 +
  // 3.
  EXPECT_EQ(model_.Tables().instances.size(), 7);
  // Each root is a place of its own, numbered in the order of the walk.
  const auto place = [](uint32_t index) { return OccurrencePlace{index}; };
  for (uint32_t index = 0; const Entity occurrence : {a, other, b}) {
    const InstanceKey key = KeyOf(*builder_->FindSetRecord(innerSet, place(index++)), inner);
    EXPECT_EQ(model_.PositionOf(key).x, occurrence == b ? 5 : 0);
    // The occurrence's record finds the brep although it lies two sets deep, while Items lists
    // what the part holds directly.
    EXPECT_EQ(RecordOf(occurrence).FindBrepInstance(inner.brepData), key);
  }
  // A nested set is not an item of the outer one: its contents are in its own record, which leaves
  // the points here.
  ASSERT_EQ(builder_->FindSetRecord(outerSet, place(2))->Items().size(), 1);
  EXPECT_EQ(builder_->FindSetRecord(outerSet, place(2))->Items()[0].entity, points);
  EXPECT_EQ(RecordOf(b).Items().size(), 1);
  // At place 1 the inner set was met without the outer one.
  EXPECT_EQ(builder_->FindSetRecord(outerSet, place(1)), nullptr);

  // The volume is that of the box, 1 × 2 × 3. A point set has no such properties, so the lookup
  // gives null.
  EXPECT_NEAR(builder_->FindItemProperties(inner)->volume, 6, 1e-9);
  EXPECT_EQ(builder_->FindItemProperties(points), nullptr);
}

// The walk meets a, leaf, b and leaf again, at places 0 to 3.
TEST_F(InstanceTreeBuilderTest, AnOccurrenceThatIsWalkedTwiceHasARecordAtEachPlace) {
  const Entity box = AddBox();
  Occurrence& leaf = AddOccurrence("leaf", AddPart({box}));
  const Entity note = AddMarkup("note", MarkupWriter().Polyline({{0, 0, 0}, {0, 0, 9}}));
  leaf.annotations = {AddAnnotation(note)};
  // Both assemblies hold the same leaf, so its entity alone cannot tell the two placements apart.
  // The second is moved by 5 in x to make them differ.
  Walk({AddAssembly("a", {leaf}), AddAssembly("b", {leaf}, AddTranslation({5, 0, 0}))});

  PartRecord& first = *builder_->FindPartRecord(OccurrencePlace{1});
  PartRecord& second = *builder_->FindPartRecord(OccurrencePlace{3});
  ASSERT_EQ(first.Items().size(), 1);
  ASSERT_EQ(second.Items().size(), 1);
  EXPECT_EQ(model_.PositionOf(first.Items()[0].instance.key).x, 0);
  EXPECT_EQ(model_.PositionOf(second.Items()[0].instance.key).x, 5);
  // Its markup, too, and where the markup lies there.
  for (const auto& [record, place, x] :
       {std::tuple(&first, 1U, 0.0), std::tuple(&second, 3U, 5.0)}) {
    ASSERT_EQ(record->Markups().count(note), 1);
    ASSERT_EQ(record->Markups().at(note).size(), 1);
    EXPECT_EQ(model_.PositionOf(record->Markups().at(note)[0].key).x, x);
    // The line has no width in x, so the minimum of its box is exactly the offset of the place.
    EXPECT_EQ(builder_->FindItemBox(note, OccurrencePlace{place})->min.x, x);
  }
  // Place 0 is the assembly a, where the note was not recorded. The lookup then falls back to the
  // latest position, the one under b.
  EXPECT_EQ(builder_->FindItemBox(note, OccurrencePlace{0})->min.x, 5) << "where it lies last";
  // A lookup by entity likewise gives the latest record, so code that needs a certain placement
  // has to ask by place.
  EXPECT_EQ(&RecordOf(leaf), &second);
  EXPECT_EQ(builder_->FindPartRecord(OccurrencePlace{2}), nullptr);
  // Records can be changed through the lookup: a node id entered here is found again by the item's
  // entity. An entity that is not an item of the record gives kNoNode.
  second.Items()[0].node = 9;
  EXPECT_EQ(second.FindItemNode(box), 9);
  EXPECT_EQ(second.FindItemNode(leaf), kNoNode);
}

TEST_F(InstanceTreeBuilderTest, AnItemThatTheHostFailsToDeliverCostsOnlyItself) {
  const Entity triangle = AddTriangle();
  // The item that will fail stands first, so that the triangle after it would get the wrong mesh
  // if meshes were matched by counting the items that arrive.
  const Entity part = AddPart({AddPointSet(kTriangle), triangle});
  const Entity a = AddOccurrence("a", part);
  const Entity b = AddOccurrence("b", part);

  // Makes the first item one of no known type once the part has been walked.
  struct Spoiler : VisitorBase {
    Spoiler() : VisitorBase("Spoiler", nullptr) {}
    // Occurrence a has had both items by now. When b comes to the shared part, the first item can
    // no longer be read.
    Status LeavePartDefinition(const PartDefinitionHolder& walked) override {
      FindObject(walked->Items()[0])->type = kOtherType;
      return Status::Ok;
    }
  };
  container_.AddVisitor(std::make_unique<Spoiler>());
  Walk({a, b});

  EXPECT_EQ(RecordOf(b).Items().size(), 1);
  // The triangle still finds the mesh that was made for it under a.
  EXPECT_EQ(model_.Instance(KeyOf(b, triangle)).mesh, model_.Instance(KeyOf(a, triangle)).mesh);
}

TEST_F(InstanceTreeBuilderTest, BoxesHoldEveryCornerAndOnlyTheModelBoxHoldsMarkups) {
  // The axes are turned by 45 degrees, so their components are the square root of one half, about
  // 0.707.
  const double half = std::sqrt(0.5);
  Occurrence& turned =
      AddOccurrence("turned", AddPart({AddBox()}),
                    AddPlacement({.firstAxis = {half, half, 0}, .secondAxis = {-half, half, 0}}));
  const Entity note = AddMarkup("note", MarkupWriter().Polyline({{0, 0, 0}, {0, 0, 9}}));
  turned.annotations = {AddAnnotation(note)};
  Walk({turned});

  // The corner (1, 0) goes to (half, half), (0, 1) to (-half, half) and (1, 1) to (0, 2 × half).
  // Transforming just the lowest and highest corners would give a box without any width in x.
  EXPECT_THAT(builder_->GetGeometryBox().min, IsNear({-half, 0, 0}));
  EXPECT_THAT(builder_->GetGeometryBox().max, IsNear({half, 2 * half, 1}));
  // The markup's line reaches z = 9, which raises the model box, while the geometry box above ends
  // at the box's height of 1.
  EXPECT_THAT(builder_->GetModelBox().max, IsNear({half, 2 * half, 9}));
  EXPECT_THAT(builder_->FindItemBox(note, OccurrencePlace{0})->Extent(), IsNear({0, 0, 9}));
  EXPECT_THAT(builder_->FindItemMatrix(note, OccurrencePlace{0})->Column(0),
              IsNear({half, half, 0}));
}

TEST_F(InstanceTreeBuilderTest, ACoordinateSystemDoesNotTakeOverTheVisibilityOfTheItemBefore) {
  PolyBrepModel& hidden = AddTriangle();
  // The hidden item comes right before the coordinate system, so visibility left over from it
  // would make the flags 0.
  hidden.graphics = Graphics{.shown = false};
  const Entity system = AddCoordinateSystem(AddTranslation({1, 2, 3}));
  const Entity occurrence = AddOccurrence("a", AddPart({hidden, system}));
  Walk({occurrence});

  EXPECT_EQ(model_.Instance(KeyOf(occurrence, system)).flags, 7);
  // The coordinate system is placed by its own translation.
  EXPECT_EQ(model_.PositionOf(KeyOf(occurrence, system)), (Vec3d{1, 2, 3}));
}

TEST_F(InstanceTreeBuilderTest, AMarkupOfASharedPartIsWholeAndSingleInEveryOccurrence) {
  // The markup has three kinds of content: a fill, plain lines, and lines in a frame that is moved
  // up by 3. The frame's lines need a matrix of their own, so they cannot share a mesh with the
  // plain ones.
  const Entity markup =
      AddMarkup("note", MarkupWriter()
                            .Colour(AddColour(0, 1, 0))
                            .Fill(AddSolidPattern(AddColour(1, 0, 0)), {kTriangle})
                            .Polyline(kTriangle)
                            .BeginMode(MarkupOp::FrameDraw, {0, 0, 3})
                            .Polyline(kTriangle)
                            .EndMode(MarkupOp::FrameDraw));
  const Entity triangle = AddTriangle();
  Part& part = AddPart({triangle});
  // The markup is annotated twice on purpose: it must still be placed once in each occurrence.
  part.annotations = {AddAnnotation(markup), AddAnnotation(markup)};
  const Entity a = AddOccurrence("a", part);
  const Entity b = AddOccurrence("b", part, AddTranslation({50, 0, 0}));
  Walk({a, b});

  // Each occurrence has the triangle, two line instances and one fill, which makes 4 and so 8 for
  // both. Placing the repeated annotation again would add to this.
  EXPECT_EQ(model_.Tables().instances.size(), 8);
  const auto& first = RecordOf(a).Markups().at(markup);
  const auto& second = RecordOf(b).Markups().at(markup);
  ASSERT_EQ(first.size(), 2);
  ASSERT_EQ(second.size(), 2);
  for (size_t i = 0; i < 2; ++i) {
    const Store::InstanceEntry& instance = model_.Instance(second[i].key);
    EXPECT_EQ(instance.mesh, model_.Instance(first[i].key).mesh);
    // The frame's lines come first and the plain lines second, and they differ in modifiers, flags
    // and height. Code that relies on the index has to keep this order.
    EXPECT_EQ(instance.modifiers, i == 0 ? 0x62839 : 0x2821);
    EXPECT_NE(instance.materialMaps[1], Store::kNoMaterialMap);
    EXPECT_EQ(second[i].firstFlag && second[i].secondFlag, i == 0);
  }
  EXPECT_NE(model_.Instance(second[0].key).mesh, model_.Instance(second[1].key).mesh);
  EXPECT_EQ(model_.PositionOf(second[0].key), (Vec3d{50, 0, 3}));
  EXPECT_EQ(model_.PositionOf(second[1].key), (Vec3d{50, 0, 0}));
  // Fills are not among the markup's instances: the record hands them out through a call of its
  // own, here one batch, since the markup has a single fill.
  const std::span<const BatchInstance> fills = RecordOf(b).TakeNextFills();
  ASSERT_EQ(fills.size(), 1);
  EXPECT_EQ(model_.PositionOf(fills[0].key).x, 50);

  // The triangle must not pick up the material map or the modifiers that were set for the markup.
  const Store::InstanceEntry& after = model_.Instance(KeyOf(b, triangle));
  EXPECT_EQ(after.materialMaps[1], Store::kNoMaterialMap);
  EXPECT_EQ(after.modifiers, 0);
}

TEST_F(InstanceTreeBuilderTest, MarkupsCanBeLeftOut) {
  Occurrence& occurrence = AddOccurrence("a");
  occurrence.annotations = {AddAnnotation(AddMarkup("note", MarkupWriter().Polyline(kTriangle)))};
  Walk({occurrence}, /*convertMarkups=*/false);
  // The occurrence has nothing but a markup, so without markups no instance is stored at all.
  EXPECT_TRUE(model_.Tables().instances.empty());
}

TEST_F(InstanceTreeBuilderTest, WhatAPartWithDrawingsHoldsGoesToItsViewsAndItsOccurrence) {
  const uint32_t pattern = AddSolidPattern(AddColour(1, 0, 0));
  const auto addBlock = [&](uint32_t layer) -> Entity {
    // Both fills use the same pattern and lie side by side, so they become one batch wherever
    // merging is on. The layer tells afterwards which block a batch came from.
    const Entity areas = MarkupWriter().Fill(pattern, {kTriangle}).Fill(pattern, {kTriangle});
    return AddDrawingBlock({AddDrawingEntity(areas, Graphics{.layer = layer})});
  };
  DrawingView& view = Add<DrawingView>();
  view.backgroundBlock = addBlock(3);
  view.blocks = {addBlock(4)};
  DrawingSheet& sheet = Add<DrawingSheet>();
  sheet.views = {view};
  const BrepModel& box = AddBox();
  Part& part = AddPart({box});
  part.drawingModels = {AddDrawingModel({sheet})};
  const Entity drawing = AddOccurrence("drawing", part);
  const Entity next = AddOccurrence("next", AddPart({AddTriangle()}));
  Walk({drawing, next});

  EXPECT_TRUE(builder_->HasSeenDrawings());
  // The background and the block give the view one item each, though each block has two fills.
  EXPECT_EQ(ViewRecordOf(view).Items().size(), 2);
  std::vector<uint32_t> layers;
  for (const BatchInstance& fill : ViewRecordOf(view).TakeNextFills()) layers.push_back(fill.layer);
  EXPECT_THAT(layers, testing::ElementsAre(3, 3, 4));  // A background's fills are not merged.

  EXPECT_EQ(RecordOf(drawing).Items().size(), 1);
  // The box stays with the occurrence although its part has drawings as well.
  EXPECT_EQ(RecordOf(drawing).FindBrepInstance(box.brepData), KeyOf(drawing, box));
  // The next occurrence must start without the breps of the one before, so the lookup gives a
  // default key.
  EXPECT_EQ(RecordOf(next).FindBrepInstance(box.brepData), InstanceKey{});
}

TEST_F(InstanceTreeBuilderTest, ADrawingBlockKeepsTheLinesOutsideItsPlacedText) {
  DrawingView& view = Add<DrawingView>();
  // Plain lines come before the framed ones in the markup, yet the framed ones end up as the first
  // item below.
  view.blocks = {AddDrawingBlock({AddDrawingEntity(MarkupWriter()
                                                       .Polyline(kTriangle)
                                                       .BeginMode(MarkupOp::FrameDraw, {0, 0, 3})
                                                       .Polyline(kTriangle)
                                                       .EndMode(MarkupOp::FrameDraw))})};
  DrawingSheet& sheet = Add<DrawingSheet>();
  sheet.views = {view};
  Part& part = AddPart({});
  part.drawingModels = {AddDrawingModel({sheet})};
  Walk({AddOccurrence("drawing", part)});

  const auto items = ViewRecordOf(view).Items();
  // Replacing the plain lines by the framed ones would leave one item. Two different meshes show
  // that both were kept.
  ASSERT_EQ(items.size(), 2);
  EXPECT_NE(model_.Instance(items[1].instance.key).mesh,
            model_.Instance(items[0].instance.key).mesh);
  // The frame's offset of 3 applies to the framed lines and must not carry over to the plain ones.
  EXPECT_EQ(model_.PositionOf(items[0].instance.key), (Vec3d{0, 0, 3}));
  EXPECT_EQ(model_.PositionOf(items[1].instance.key), (Vec3d{0, 0, 0}));
}

// The camera looks straight down the z axis from a distance of 13 - 3 = 10, which matters where a
// perspective field is turned into a width.
MarkupView& AddDefaultView(bool orthographic, double xField) {
  Camera& camera = Add<Camera>();
  camera.isOrthographic = orthographic;
  camera.position = {1, 2, 13};
  camera.target = {1, 2, 3};
  camera.xField = xField;
  MarkupView& view = Add<MarkupView>();
  view.isDefault = true;
  view.displayParameters = AddDisplayParameters(camera);
  return view;
}

TEST_F(InstanceTreeBuilderTest, TheCameraIsThatOfTheLastDefaultViewWhichIsNotRemoved) {
  // The views have different fields, so the width of the resulting camera tells which of them was
  // taken.
  MarkupView& ordinary = AddDefaultView(true, 1);
  ordinary.isDefault = false;
  MarkupView& removed = AddDefaultView(true, 2);
  removed.graphics->removed = true;
  MarkupView& bare = AddDefaultView(true, 3);
  // A view without graphics is passed over too: it is the last one in the root's list, and its
  // field of 3 would have given a width of 6.
  bare.graphics.reset();
  Occurrence& root = AddOccurrence("root");
  root.views = {AddDefaultView(true, 4), AddDefaultView(false, 0.5), ordinary, removed, bare};
  Occurrence& gone = AddOccurrence("gone");
  gone.graphics = Graphics{.removed = true};
  gone.views = {AddDefaultView(true, 7)};
  // This view is a default one and comes last in the walk, but it is removed along with its
  // occurrence.
  gone.references = {AddReference(gone.views[0], Graphics{.removed = true})};
  Walk({root, gone});

  // The perspective view with the field 0.5 wins. It is stored as orthographic, with the width it
  // covers at the target: 0.5 × 10 = 5.
  EXPECT_EQ(builder_->GetCamera(), (Store::ViewCamera{.projection = Store::Projection::Orthographic,
                                                      .position = {1, 2, 13},
                                                      .target = {1, 2, 3},
                                                      .up = {0, 1, 0},
                                                      .width = 5,
                                                      .height = 10}));
  // Entering a further default view replaces the camera. For an orthographic view the width is
  // twice the field, 2 × 6 = 12, and the distance plays no part.
  builder_->EnterMarkupView(MarkupViewHolder(AddDefaultView(true, 6)));
  EXPECT_EQ(builder_->GetCamera()->width, 12);
}

TEST_F(InstanceTreeBuilderTest, AConfigurationIsSelectedByItsNameOrElseAsTheDefault) {
  constexpr uint32_t kDefault = ProductFlag::kDefault;
  constexpr uint32_t kConfiguration = ProductFlag::kConfiguration;
  // The first bit tells whether the occurrence counts as a configuration, the second whether it is
  // the selected one. With no name wanted, the default is selected. A wanted name switches that
  // rule off and has to match in full: "Lon" does not select "Long", even though it is the
  // default. Kind 19 gets both bits without any flag and despite another wanted name.
  const struct {
    uint32_t kind;
    uint32_t flags;
    const char* wanted;
    ConfigurationBits bits;
  } cases[] = {
      {0, kDefault, "", {false, false}},
      {0, kConfiguration, "", {true, false}},
      {0, kConfiguration | kDefault, "", {true, true}},
      {0, kConfiguration | kDefault, "Lon", {true, false}},
      {0, kConfiguration, "Long", {true, true}},
      {19, 0, "Short", {true, true}},
  };
  for (const auto& [kind, flags, wanted, bits] : cases) {
    Occurrence& occurrence = AddOccurrence("Long");
    occurrence.kind = kind;
    occurrence.productFlags = flags;
    // The flags depend on the occurrence and the wanted name, so a builder that has not walked
    // anything can answer.
    const InstanceTreeBuilder builder(sink_, container_, true, nullptr, wanted);
    EXPECT_EQ(builder.GetOccurrenceFlags(occurrence), bits) << flags << ' ' << wanted;
  }
}

}  // namespace
}  // namespace ZR
