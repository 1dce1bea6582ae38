/*
 * Checks which style, layer and visibility an item or face ends up with once those of its
 * ancestors, its own and those of references to it are combined. The fixture asks the visitor for
 * the attributes on entering each item and face and keeps the pointers, which the tests read after
 * the walk. Equal attributes share one object, so many checks compare addresses instead of values.
 * Later tests follow a style to its colour, material or texture.
 */
#include "traversal/visitors/cascaded_attribute_visitor.h"

#include <map>

#include "support/host/walk_test.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using testing::ElementsAre;

constexpr Vec3d kRed = {1, 0, 0};
constexpr Vec3d kGreen = {0, 1, 0};
constexpr Vec3d kBlue = {0, 0, 1};

Graphics Coloured(Vec3d colour) { return {.style = AddColourStyle(colour.x, colour.y, colour.z)}; }

// Notes the attributes of each item by its name, and those of the faces in their order.
class CascadedAttributeVisitorTest : public WalkTest {
 protected:
  CascadedAttributeVisitorTest() {
    recorder.onEnter = [this](VisitKind kind, const HostDataHolder& holder) {
      const Entity entity = holder.GetEntity();
      if (kind == VisitKind::RepresentationItem) {
        // The map creates a null pointer for a new name, so an item whose attributes are not
        // resolved stays null. Items without a name share the empty key.
        visitor.ResolveAttributes(items[NameOf(entity)], entity, useLinks);
      } else if (kind == VisitKind::TessFace) {
        visitor.ResolveAttributes(faces.emplace_back(), {}, useLinks);
      }
    };
  }

  // Walks a single unnamed item with the given style. The returned reference is used after the
  // walk, and even after further walks, so the attributes must outlive the item's visit.
  const CascadedAttributes& AttributesOf(const Style& style) {
    auto& item = AddPointSet({});
    item.graphics = Graphics{.style = AddStyle(style)};
    EXPECT_EQ(WalkItems({item}), Status::Ok);
    return *items[""];
  }

  CascadedAttributeVisitor& visitor = *container.Find<CascadedAttributeVisitor>();
  bool useLinks = true;
  std::map<std::string, const CascadedAttributes*> items;
  std::vector<const CascadedAttributes*> faces;
};

TEST_F(CascadedAttributeVisitorTest, StylesPassFromFatherToFaceAlsoAfterAFailedItem) {
  const CascadedAttributes* beforeAll = nullptr;
  // Before a walk has begun there is nothing to resolve from, and the call reports an error.
  EXPECT_EQ(visitor.ResolveAttributes(beforeAll, {}, true), Status::Error);

  auto& failing = Called("failing", AddBox());
  failing.graphics = Coloured(kBlue);
  // The box fails after it was entered, with its blue already in force. If that blue were not
  // taken back, "mesh" would inherit it instead of the green of its occurrence.
  FailFunction("KVXTopoBodyGet");
  auto& mesh = Called("mesh", AddMesh({.faces = {{.style = failing.graphics->style}, {}, {}}}));
  auto& tessFaces = Get<Tess3D>(mesh.tessellation).faces;
  // This face has the same blue style as the first, but with alpha in its colours it is expected
  // to keep the attributes of the item.
  tessFaces[2] = {.coloursHaveAlpha = true, .style = tessFaces[0].style};
  auto& son = AddOccurrence("", AddPart({failing, mesh}));
  son.graphics = Coloured(kGreen);
  auto& hidden = AddOccurrence("", AddPart({Called("hidden", AddPointSet({}))}));
  hidden.graphics = Graphics{.layer = 7, .shown = false};
  auto& root = AddAssembly("", {son, hidden, AddOccurrence("", AddPart({Add<Item>("last")}))});
  root.graphics = Coloured(kRed);
  ASSERT_EQ(Walk({root}), Status::Ok);

  EXPECT_EQ(items["mesh"]->GetColor(), kGreen);
  EXPECT_EQ(items["failing"]->GetColor(), kBlue);
  // The first face arrives at blue by its own style and so shares the object of "failing". The
  // other two share that of "mesh".
  EXPECT_THAT(faces, ElementsAre(items["failing"], items["mesh"], items["mesh"]));
  // The occurrence sets a layer and visibility but no style, so red still comes down from the
  // root. "last" follows it and must not inherit its hidden state.
  EXPECT_EQ(items["hidden"]->GetColor(), kRed);
  EXPECT_EQ(items["hidden"]->GetCascadedValue(), 7);
  EXPECT_FALSE(items["hidden"]->IsShown());
  EXPECT_TRUE(items["last"]->IsShown());
}

TEST_F(CascadedAttributeVisitorTest, StylesThatDifferInAnyFieldAreKeptApart) {
  // An index of 0 is a real entry and differs from none at all, so the default style and
  // {.colourOrMaterial = 0} must not be merged.
  const std::vector<Style> styles = {{},
                                     {.colourOrMaterial = 0},
                                     {.isMaterial = true},
                                     {.transparency = 0},
                                     {.transparency = 1},
                                     {.linePattern = 0},
                                     {.width = 0.5},
                                     {.flag = 1},
                                     {.furtherFlags = {0, 0, 0, 1}}};
  std::set<const CascadedAttributes*> distinct;
  // The second round must find the nine objects of the first and create no more.
  for (int round = 0; round < 2; ++round) {
    for (const Style& style : styles) distinct.insert(&AttributesOf(style));
    EXPECT_EQ(distinct.size(), styles.size());
  }
  // Negative zero equals zero as a number but not bit by bit, so widths have to be compared, and
  // hashed if they are, by value.
  EXPECT_EQ(&AttributesOf({.width = -0.0}), &AttributesOf({}));
}

TEST_F(CascadedAttributeVisitorTest, AReferenceRestylesItsTargetUnlessItIsOnTopology) {
  const Entity target = Called("target", AddTriangle());
  auto& box = AddBox();
  auto& root = AddOccurrence("", AddPart({target, Add<Item>("other"), box}));
  root.graphics = Coloured(kRed);
  root.references = {
      AddReference(target, Coloured(kGreen)),
      AddReference(AddTopologyReference(box, EntityType::Face, {0}), Coloured(kBlue))};

  ASSERT_EQ(Walk({root}), Status::Ok);
  EXPECT_EQ(items["target"]->GetColor(), kGreen);
  // The target is first in the part, so the first face noted is its own, and it takes the green of
  // the reference too.
  EXPECT_EQ(faces.front(), items["target"]);
  EXPECT_EQ(items["other"]->GetColor(), kRed);
  // The box is the one item without a name. Its link leads to a face, and its pointer is left
  // null.
  EXPECT_EQ(items[""], nullptr);

  useLinks = false;
  ASSERT_EQ(Walk({root}), Status::Ok);
  // With links ignored both items have just the red of the root, hence the same object.
  EXPECT_EQ(items["target"], items["other"]);
}

TEST_F(CascadedAttributeVisitorTest, NotesWhatARemovedOccurrenceRefersTo) {
  const Entity gone = Add<MarkupView>();
  const Entity kept = Add<MarkupView>();
  auto& removed = AddOccurrence("");
  // The target itself is not marked as removed. It is known as such only through the reference
  // held by this occurrence.
  removed.graphics = Graphics{.removed = true};
  removed.references = {AddReference(gone)};
  auto& present = AddOccurrence("");
  present.references = {AddReference(kept)};
  ASSERT_EQ(Walk({removed, present}), Status::Ok);
  EXPECT_TRUE(visitor.IsRemovedTarget(gone));
  EXPECT_FALSE(visitor.IsRemovedTarget(kept));
}

TEST_F(CascadedAttributeVisitorTest, AMissingColourIsGreyAndAnUnreadableOneBlack) {
  // The stored colour is red, so neither grey nor black can be mistaken for a successful read. The
  // failures are set after the style is resolved because the colour is looked up in GetColor.
  const CascadedAttributes& style = AttributesOf({.colourOrMaterial = AddColour(1, 0, 0)});
  FailFunction("KVXGlobalGetGraphRgbColorData", Status::NoColour);
  // The grey is 192 / 255 in each channel.
  EXPECT_EQ(style.GetColor(), (Vec3d{1, 1, 1} * 0.7529411764705882));
  FailFunction("KVXGlobalGetGraphRgbColorData");
  EXPECT_EQ(style.GetColor(), Vec3d());
}

TEST_F(CascadedAttributeVisitorTest, MaterialColoursAreFoundThroughTextureApplications) {
  // Members in braces are evaluated in order, so the ambient blue is added before the other
  // colours and becomes the table's first, which the ring further down relies on.
  const uint32_t material = AddMaterial({.ambient = AddColour(0, 0, 1),
                                         .diffuse = AddColour(1, 0, 0),
                                         .emissive = AddColour(0, 1, 0),
                                         .ambientAlpha = 0.1,
                                         .diffuseAlpha = 0.2,
                                         .emissiveAlpha = 0.3,
                                         .shininess = 0.9});
  const uint32_t chain = AddTextureApplication({.next = AddTextureApplication({material})});
  MaterialColors colours;

  ASSERT_EQ(AttributesOf({chain, true, 128}).GetMaterialColors(colours), Status::Ok);
  // The style's 128 replaces the material's diffuse alpha of 0.2 with 128 / 255, while emissive
  // and ambient keep their own.
  EXPECT_THAT(colours.diffuse, ElementsAre(1, 0, 0, 0.5019607843137255));
  EXPECT_THAT(colours.emissive, ElementsAre(0, 1, 0, 0.3));
  EXPECT_THAT(colours.ambient, ElementsAre(0, 0, 1, 0.1));
  EXPECT_THAT(colours.specular, ElementsAre(0, 0, 0, 0));
  EXPECT_EQ(colours.shininess, 0.9);
  // Three colours are set, one bit each: 1 + 2 + 4 = 7. Specular was not given and stays zero.
  EXPECT_EQ(colours.mask, 7U);

  ASSERT_EQ(AttributesOf({material, true}).GetMaterialColors(colours), Status::Ok);
  // Named directly and without a transparency in the style, the same material gives an alpha of 1
  // instead of 0.3.
  EXPECT_THAT(colours.emissive, ElementsAre(0, 1, 0, 1));

  // Two applications that name each other and no material: every colour is the table's first.
  const uint32_t ring = AddTextureApplication({.next = AddTextureApplication({.next = chain + 2})});
  ASSERT_EQ(AttributesOf({ring, true}).GetMaterialColors(colours), Status::Ok);
  EXPECT_THAT(colours.specular, ElementsAre(0, 0, 1, 1));
}

TEST_F(CascadedAttributeVisitorTest, ATextureNeedsAPictureWithBytes) {
  // Builds the whole path from style to application to definition to picture, so that a test
  // varies only the picture.
  const auto textured = [&](Picture picture) -> const CascadedAttributes& {
    const uint32_t definition = AddTextureDefinition({AddPicture(std::move(picture))});
    return AttributesOf({AddTextureApplication({.definition = definition}), true});
  };
  const CascadedAttributes& style = textured({PictureFormat::Grey, 2, 1, {4, 5}});
  const TextureBlock* texture = style.GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_THAT(texture->picture->Bytes(), ElementsAre(4, 5));
  // A second request must return the same block, not another copy.
  EXPECT_EQ(style.GetTexture(), texture);

  // Each of these breaks the path at another place: a picture without bytes, an application
  // without a definition, and a material where an application is needed.
  EXPECT_EQ(textured({}).GetTexture(), nullptr);
  EXPECT_EQ(AttributesOf({AddTextureApplication({.definition = kNoIndex}), true}).GetTexture(),
            nullptr);
  EXPECT_EQ(AttributesOf({AddMaterial({}), true}).GetTexture(), nullptr);
}

}  // namespace
}  // namespace ZR::Testing
