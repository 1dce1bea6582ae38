// The answers that the stand-in works out rather than copies.

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "host/host_record.h"
#include "host/owned_entity.h"
#include "host/records/items.h"
#include "host/records/topology.h"
#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR::StandIn {
namespace {

using testing::ElementsAre;
using testing::SizeIs;
using StandInModel = Testing::HostTest;

PhysicalPropertiesData PropertiesOf(Entity model) {
  PhysicalPropertiesData properties;
  EXPECT_EQ(Host().KVXComputePhysicalProperties(model, nullptr, &properties), Status::Ok);
  return properties;
}

// What applies to the last entity of a path from the root.
CascadedAttributesData CascadeAlong(const std::vector<Entity>& path) {
  // Begins with attributes that nothing has been pushed to. Each step makes a son from the father
  // and the next entity, and that son is the father of the next step. The order of the path
  // therefore matters: root first, item last.
  OwnedCascadedAttributes father;
  Host().KVXMiscCascadedAttributesCreate(father.Receive());
  for (Entity entity : path) {
    OwnedCascadedAttributes son;
    Host().KVXMiscCascadedAttributesCreate(son.Receive());
    Host().KVXMiscCascadedAttributesPush(son.Get(), entity, father.Get());
    // An occurrence can also hold references that give graphics to entities further down, and
    // these take a push of their own.
    if (TypeOf(entity) == EntityType::ProductOccurrence) {
      Host().KVXMiscCascadedAttributesEntityReferencePush(son.Get(), entity, {});
    }
    // The handle that `father` held is deleted here, so that only one is left at the end of the
    // path.
    father = std::move(son);
  }
  // Returns a copy, since both the record and the handle it was read from end with this function.
  return *HostRecord<CascadedAttributesData>(father.Get());
}

// The tests give each style another red, so this number tells which style has won.
double RedAlong(const std::vector<Entity>& path) {
  return HostRecord<RgbColourData>(CascadeAlong(path).style.colourOrMaterialIndex)->red;
}

TEST_F(StandInModel, ABoxIsAClosedSolidThatFacesOutwards) {
  const BrepModel& box = AddBox({1, 1, 1}, {3, 4, 5});
  const HostRecord<BrepFaceList> faces(box.brepData);
  const HostRecord<BrepEdgeList> edges(box.brepData);
  ASSERT_THAT(faces->Faces(), SizeIs(6));
  ASSERT_THAT(edges->Edges(), SizeIs(12));

  const HostRecord<TopologyOwnersManager> manager(box);
  for (Entity edge : edges->Edges()) {
    // In a closed shell two faces meet at every edge. An edge with a single owner would border a
    // hole.
    EXPECT_THAT(HostRecord<TopologyOwners>(manager->handle, edge)->Owners(), SizeIs(2));
  }
  for (size_t i = 0; i < 6; ++i) {
    const HostRecord<PlaneData> plane(HostRecord<FaceData>(faces->Faces()[i])->surface);
    Vec3d outwards;
    // The faces come in pairs along x, y and z, the negative side first. Face 3, for example, has
    // axis 3 / 2 = 1 and an odd number, so it must face +y.
    outwards[i / 2] = i % 2 == 0 ? -1 : 1;
    EXPECT_EQ(
        CrossProduct(plane->placement.firstAxis.ToVec3(), plane->placement.secondAxis.ToVec3()),
        outwards);
  }

  // The sides are 2, 3 and 4 long: the area is 2 * (6 + 8 + 12) = 52, the volume 2 * 3 * 4 = 24,
  // and the centre lies halfway between the corners.
  const PhysicalPropertiesData properties = PropertiesOf(box);
  EXPECT_EQ(properties.area, 52);
  EXPECT_EQ(properties.volume, 24);
  EXPECT_EQ(properties.centreOfGravity.ToVec3(), (Vec3d{2, 2.5, 3}));
}

TEST_F(StandInModel, CurvedFacesAreTessellatedOnRequestAtTheLevelAskedFor) {
  struct Tube : Surface {
    // A cylinder of radius 1 around the z axis, with u as the angle and v as the height.
    Vec3d PointAt(double u, double v) const override { return {std::cos(u), std::sin(u), v}; }
  };
  Face& face = Add<Face>();
  face.surface = Add<Tube>();
  face.u = {0, 2 * std::numbers::pi};
  const BrepModel& model = AddBrepModel({face}, false);
  EXPECT_FALSE(HostRecord<RepresentationItemData>(model)->tessellation);

  // The levels differ in how many flat sides stand for the full circle. Each request replaces the
  // tessellation of the one before, without a release in between.
  for (const auto& [level, sides] : {std::pair{TessellationLevel::Medium, 16},
                                     {TessellationLevel::Low, 8},
                                     {TessellationLevel::Custom, 4}}) {
    const TessellationParameters parameters{.level = level};
    ASSERT_EQ(Host().KVXRiRepresentationItemComputeTessellation(model, &parameters), Status::Ok);
    const PhysicalPropertiesData properties = PropertiesOf(model);
    // Each side is a rectangle of height 1 whose width is the chord 2 * sin(pi / sides). Four
    // sides give 8 * sin(pi / 4), about 5.66, where the true cylinder has 2 * pi, about 6.28.
    EXPECT_NEAR(properties.area, 2 * sides * std::sin(std::numbers::pi / sides), 1e-9);
    EXPECT_GT(properties.volume, 0);
  }
  // Gives up the computed tessellation, after which the item has none, as at the start.
  Host().KVXRiReleaseTessellation(model);
  EXPECT_FALSE(HostRecord<RepresentationItemData>(model)->tessellation);
}

TEST_F(StandInModel, ComputesBoxesThroughPlacements) {
  // The box reaches from 0 to 1 on each axis. Its own coordinate system lifts it to z = 7 to 8,
  // and the second occurrence moves it to x = 5 to 6, so the bounds must combine both kinds of
  // placement and both occurrences.
  BrepModel& box = AddBox();
  box.coordinateSystem = AddCoordinateSystem(AddTranslation({0, 0, 7}));
  const Entity part = AddPart({box});
  const Entity root = AddAssembly(
      "root", {AddOccurrence("a", part), AddOccurrence("b", part, AddTranslation({5, 0, 0}))});

  BoundingBoxData bounds;
  ASSERT_EQ(Host().KVXMiscComputeBoundingBox(root, {}, &bounds), Status::Ok);
  EXPECT_EQ(bounds.min.ToVec3(), (Vec3d{0, 0, 7}));
  EXPECT_EQ(bounds.max.ToVec3(), (Vec3d{6, 1, 8}));
}

TEST_F(StandInModel, AttributesCascade) {
  Occurrence& son = AddOccurrence("son");
  Occurrence& root = AddAssembly("root", {son});
  PointSet& item = AddPointSet({});
  // Without any graphics on the path, the item is shown and has no style.
  EXPECT_TRUE(CascadeAlong({root, son, item}).shown);
  EXPECT_EQ(CascadeAlong({root, son, item}).style.colourOrMaterialIndex, kNoIndex);

  // The item has no graphics of its own yet, so it takes the style of the root.
  root.graphics = Graphics{.style = AddColourStyle(0.1, 0, 0), .layer = 4, .shown = false};
  EXPECT_EQ(RedAlong({root, son, item}), 0.1);
  // The style that the root gives to this son by reference is more specific than the root's own
  // and goes before it.
  root.references = {AddReference(son, Graphics{.style = AddColourStyle(0.2, 0, 0)})};
  EXPECT_EQ(RedAlong({root, son, item}), 0.2);
  // The item's own style goes before both that come from above.
  item.graphics = Graphics{.style = AddColourStyle(0.3, 0, 0)};
  EXPECT_EQ(RedAlong({root, son, item}), 0.3);
  // An imposing style turns the order round: the root's 0.1 now wins over the reference and the
  // item.
  root.graphics->imposesStyle = true;
  EXPECT_EQ(RedAlong({root, son, item}), 0.1);

  // The item's graphics set only a style. The root still hides it and still hands down its layer,
  // 4.
  EXPECT_FALSE(CascadeAlong({root, son, item}).shown);
  EXPECT_EQ(CascadeAlong({root, son, item}).cascadedValue, 4);
}

TEST_F(StandInModel, SettingARootBaseAddsCopiesOfItsAttributesAndKeepsTheName) {
  Markup& markup = AddMarkup("note", {});
  markup.attributes = {{"mass", {{"net", 2.5, AddUnit({{.code = 10, .power = 1}})}}}};
  {
    // The strings, the records and the created attribute all end with this block, so the checks
    // after it read what the markup has kept for itself.
    const AttributeEntryData entry{.type = AttributeType::Text, .value = "TEXT"};
    const AttributeData attribute{.title = "Markup Type", .entryCount = 1, .entries = &entry};
    OwnedEntity created;
    ASSERT_EQ(Host().KVXMiscAttributeCreate(&attribute, created.Receive()), Status::Ok);
    const Entity list[] = {created.Get()};
    // The name is left unset, which must not erase the one that the markup has.
    const RootBaseData addition{.attributeCount = 1, .attributes = list};
    ASSERT_EQ(Host().KVXRootBaseSet(markup, &addition), Status::Ok);
  }

  const HostRecord<RootBaseData> rootBase(markup);
  EXPECT_STREQ(rootBase->name, "note");
  // The attribute from before stays first and the new one follows it.
  ASSERT_THAT(rootBase->Attributes(), SizeIs(2));
  const HostRecord<AttributeData> mass(rootBase->Attributes()[0]);
  // The value is an untyped pointer: the entry's type decides what it points to, here a double and
  // for the text entry below a string of characters.
  EXPECT_EQ(*static_cast<const double*>(mass->Entries()[0].value), 2.5);
  Entity unit;
  // The entry holds only an index, which the host turns into the unit's entity.
  Host().KVXGlobalGetUnit(mass->Entries()[0].unit, &unit);
  EXPECT_EQ(HostRecord<UnitData>(unit)->BaseUnits()[0]->code, 10U);
  const HostRecord<AttributeData> added(rootBase->Attributes()[1]);
  EXPECT_STREQ(added->title, "Markup Type");
  EXPECT_STREQ(static_cast<const char*>(added->Entries()[0].value), "TEXT");
}

TEST_F(StandInModel, ATextIsASetOfCharactersUntilItIsReleased) {
  const FontKeyData font{.height = 8};
  HostRecord<TextTessellation> text(&font, "I 8");
  const HostRecord<RiSetData> characters(text->set);
  std::vector<uint32_t> outlineCounts;
  for (Entity character : characters->Items()) {
    outlineCounts.push_back(HostRecord<RiSetData>(character)->itemCount);
  }
  ASSERT_THAT(outlineCounts, ElementsAre(1, 0, 3));

  const Entity outline = HostRecord<RiSetData>(characters->Items()[2])->Items()[0];
  const TessellationParameters parameters;
  Host().KVXRiRepresentationItemComputeTessellation(outline, &parameters);
  // The outline has to be tessellated first; the wire read here is the result of that.
  const Entity wire = HostRecord<RepresentationItemData>(outline)->tessellation;
  // The first three numbers are x, y and z of the first point of the 8.
  EXPECT_THAT(HostRecord<TessBaseData>(wire)->Coordinates().first(3), ElementsAre(17, 0, 0));

  // The release takes everything below the text with it, even the wire that was computed on
  // request afterwards.
  text.Release();
  EXPECT_EQ(FindObject(wire), nullptr);
}

}  // namespace
}  // namespace ZR::StandIn
