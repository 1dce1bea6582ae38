// Host styles, as the materials that a viewer receives.

#include "standin/standin.h"
#include "support/plugin/conversion_test.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Streamed::Colour;
using Streamed::FullMaterial;
using Streamed::TexturedMaterial;
using testing::ElementsAre;
using testing::IsEmpty;

using Materials = ConversionTest;

// An occurrence "all" of one box for each style.
Entity AddModelOfStyles(const std::vector<uint32_t>& styles) {
  // The boxes keep the order of the styles, so the style at index n is found again as
  // PlacedUnder("all", n).
  std::vector<Entity> items;
  for (const uint32_t style : styles) {
    BrepModel& box = AddBox();
    box.graphics = Graphics{.style = style};
    items.push_back(box);
  }
  return AddModelFile({AddOccurrence("all", AddPart(items))});
}

uint32_t AddGreyPicture(uint8_t grey, PictureFormat format = PictureFormat::Grey) {
  return AddPicture({.format = format, .width = 1, .height = 1, .bytes = {grey}});
}

// The style leads to an application, which ties the definition to a red material; that red is what
// shows whether a texture left the colour alone.
uint32_t AddTextureStyle(const TextureDefinition& definition) {
  return AddMaterialStyle(
      AddTextureApplication({.material = AddMaterial({.diffuse = AddColour(1, 0, 0)}),
                             .definition = AddTextureDefinition(definition)}));
}

Attribute Reals(const char* title, const std::vector<double>& values) {
  Attribute attribute{title};
  for (const double value : values) attribute.entries.push_back({.value = value});
  return attribute;
}

TEST_F(Materials, EqualStylesShareOneAndTransparencyIsTheAlpha) {
  const uint32_t red = AddColour(1, 0, 0), blue = AddColour(0, 0, 1);
  const uint32_t shiny =
      AddMaterial({.ambient = blue, .diffuse = red, .specular = blue, .specularAlpha = 0.5});
  const Converted zrs = Convert(AddModelOfStyles(
      {AddColourStyle(1, 0, 0), AddColourStyle(1, 0, 0),
       AddStyle({.colourOrMaterial = shiny, .isMaterial = true, .transparency = 51})}));

  // These two styles come from separate calls with equal values, and must still lead to the same
  // materials.
  EXPECT_EQ(zrs.PlacedUnder("all", 0).instance.materials,
            zrs.PlacedUnder("all", 1).instance.materials);
  // The transparency counts out of 255, so 51 gives the diffuse red an alpha of 51 / 255 = 0.2.
  // The other three colours keep an alpha of 1: neither the transparency nor the specularAlpha of
  // 0.5 reaches them.
  EXPECT_THAT(zrs.MaterialOf<TexturedMaterial>(zrs.PlacedUnder("all", 2)).colours,
              ElementsAre(Colour{1, 0, 0, 0.2f}, Colour{0, 0, 1, 1}, Colour{0, 0, 0, 1},
                          Colour{0, 0, 1, 1}));
}

TEST_F(Materials, ATextureIsASlotAnEnvironmentOrNothing) {
  Matrix4 shift;
  shift.Translate({0.5, 0, 0});
  const Converted zrs = Convert(AddModelOfStyles({
      AddTextureStyle({.picture = AddGreyPicture(1),
                       .wrapping = TextureWrapping::Clamp,
                       .transformation = shift}),
      AddTextureStyle({.picture = AddGreyPicture(2), .usage = TextureUsage::kEnvironment}),
      AddTextureStyle({.picture = AddGreyPicture(3, PictureFormat{7})}),
  }));
  // The return type is deduced without a reference, so each call gives a copy of the material;
  // what is needed for longer, like the slot below, has to be copied out of it.
  const auto material = [&](size_t n) {
    return zrs.MaterialOf<TexturedMaterial>(zrs.PlacedUnder("all", n));
  };

  const Streamed::TextureSlot slot = material(0).textures[0].at(0);
  EXPECT_EQ(slot.flags, 0x00010002u);
  // The shift of 0.5 along x arrives at index 9 of the matrix that the slot refers to.
  EXPECT_EQ(zrs.content.matrices.at(slot.matrix)[9], 0.5);
  EXPECT_EQ(material(1).environmentImages.size(), 1u);
  EXPECT_THAT(material(1).textures[0], IsEmpty());
  // A picture in format 7 gives neither an image nor a slot, but its box still gets a
  // TexturedMaterial.
  EXPECT_THAT(material(2).environmentImages, IsEmpty());
  EXPECT_THAT(material(2).textures[0], IsEmpty());
}

TEST_F(Materials, AttributesAndAChainOfTexturesMakeAFullMaterial) {
  using namespace TextureUsage;
  const Attribute masked = {"AlphaMode", {{.value = 2}}};
  const uint32_t material =
      AddMaterial({.diffuse = AddColour(0, 1, 0),
                   .attributes = {masked, Reals("specular/SpecularColorFactor", {0.25, 0.5, 0.75}),
                                  Reals("pbrSpecularGlossiness/DiffuseFactor", {0.5})}});
  // The last application leads back to the first.
  uint32_t application = material;
  for (const uint32_t usage :
       {kMetallic | kRoughness | kOcclusion, kClearcoat | kNormal, kDiffuse}) {
    // The links are computed before their targets exist, so the three applications must get the
    // numbers right after the material's. With the material at m, the first is m + 1 and leads to
    // m + 2, the second leads to m + 3, and the diffuse one leads back to m + 1. The conversion
    // has to stop at that ring by itself.
    application = AddTextureApplication(
        {.material = material,
         .definition = AddTextureDefinition({.picture = AddGreyPicture(9), .usage = usage}),
         .next = usage == kDiffuse ? material + 1 : application + 2});
  }
  const Converted zrs = Convert(AddModelOfStyles(
      {AddMaterialStyle(material + 1), AddMaterialStyle(AddMaterial({.attributes = {masked}}))}));

  const auto& full = zrs.MaterialOf<FullMaterial>(zrs.PlacedUnder("all", 0));
  EXPECT_EQ(full.baseColour, (Colour{0, 1, 0, 1}));
  // The material sets no emissive colour, which shows as -1 in the three colour components with an
  // alpha of 1.
  EXPECT_EQ(full.emissive, (Colour{-1, -1, -1, 1}));
  EXPECT_EQ(full.alphaMode, 1u);
  // Components that an attribute doesn't give are 0: three values leave the fourth at 0, and the
  // single value of DiffuseFactor leaves three.
  EXPECT_EQ(full.specularColorFactor, (Colour{0.25, 0.5, 0.75, 0}));
  EXPECT_EQ(full.diffuseFactor, (Colour{0.5, 0, 0, 0}));
  EXPECT_TRUE(full.hasSpecular && full.hasSpecularGlossiness && full.hasClearcoat);
  EXPECT_NE(full.textures[0].image, 0u);
  EXPECT_NE(full.clearcoatTextures[2].image, 0u);
  EXPECT_NE(full.textures[3].image, 0u);
  // One picture with three usages fills three slots alike, so the last two must equal textures[3].
  EXPECT_THAT(std::span(full.textures).last(2), testing::Each(full.textures[3]));
  EXPECT_THAT(full.channels, ElementsAre(2, 1, 0));

  EXPECT_NO_THROW(zrs.MaterialOf<TexturedMaterial>(zrs.PlacedUnder("all", 1)))
      << "an alpha mode is not enough";
}

TEST_F(Materials, LinesAreBlackOnRequestAndShareTheirPattern) {
  // Two of the three styles below name this one pattern, so a single stored pattern shows that it
  // is shared.
  const uint32_t dashes = AddLinePattern({2, 1});
  const Entity modelFile =
      AddModelOfStyles({AddColourStyle(1, 0, 0), AddStyle({AddColour(0, 1, 0), false, {}, dashes}),
                        AddStyle({AddColour(0, 0, 1), false, {}, dashes})});
  const Converted plain = Convert(modelFile);
  EXPECT_EQ(plain.MaterialOf(plain.PlacedUnder("all"), Streamed::kLines), (Colour{1, 0, 0, 1}));
  EXPECT_EQ(plain.content.linePatterns.size(), 1u);

  // The same model again: only the lines turn black, while the faces keep the red of the first
  // style.
  const Converted black = ConvertWith(modelFile, {.lineMaterials = true});
  EXPECT_EQ(black.MaterialOf(black.PlacedUnder("all")), (Colour{1, 0, 0, 1}));
  EXPECT_EQ(black.MaterialOf(black.PlacedUnder("all"), Streamed::kLines), (Colour{0, 0, 0, 1}));
}

TEST_F(Materials, AnItemWhoseStyleCannotBeFullyResolvedDoesNotTakeItsNeighbours) {
  const Entity modelFile =
      AddModelOfStyles({AddColourStyle(1, 0, 0), AddColourStyle(0, 1, 0),
                        AddStyle({AddColour(0, 0, 1), false, {}, AddLinePattern({2, 1})})});
  // This has to be a reference to the stored occurrence, as the model file already refers to it
  // and a change to a copy wouldn't reach the conversion.
  auto& root = Get<Occurrence>(Get<ModelFile>(modelFile).occurrences[0]);
  // The reference gives the green box a Graphics without a style, so the box must fall back to its
  // own.
  root.references = {AddReference(Get<Part>(root.part).items[1], Graphics{})};
  // Only the third style has a line pattern, so this failure concerns the blue box alone. It must
  // be set before Convert, and costs that box its pattern but not its colour.
  FailFunction("KVXGlobalGetGraphLinePatternData");
  const Converted zrs = Convert(modelFile);
  EXPECT_EQ(zrs.MaterialOf(zrs.PlacedUnder("all", 1)), (Colour{0, 1, 0, 1}));
  EXPECT_EQ(zrs.MaterialOf(zrs.PlacedUnder("all", 2)), (Colour{0, 0, 1, 1}));
}

TEST_F(Materials, AReferenceRecoloursAndHidesAWireAsItDoesASolid) {
  const std::vector<Entity> items = {AddBox(), AddWire({{{0, 0, 0}, {1, 0, 0}}})};
  Occurrence& root = AddOccurrence("all", AddPart(items));
  for (const Entity item : items) {
    root.references.push_back(
        AddReference(item, Graphics{.style = AddColourStyle(0, 0, 1), .shown = false}));
  }
  const Converted zrs = Convert(AddModelFile({root}));
  for (size_t n = 0; n < items.size(); ++n) {
    // A wire has no faces, so the colour is read from the lines for both items.
    EXPECT_EQ(zrs.MaterialOf(zrs.PlacedUnder("all", n), Streamed::kLines), (Colour{0, 0, 1, 1}));
    EXPECT_EQ(zrs.PlacedUnder("all", n).instance.flags, 0u) << n;
  }
}

TEST_F(Materials, ATextureThatReplacesTheColourIsStoredOnce) {
  // One style for both boxes, unlike the equal but separate styles of the first test.
  const uint32_t style =
      AddTextureStyle({.picture = AddGreyPicture(1), .function = TextureFunction::Replace});
  const Converted zrs = Convert(AddModelOfStyles({style, style}));
  EXPECT_EQ(zrs.PlacedUnder("all", 0).instance.materials,
            zrs.PlacedUnder("all", 1).instance.materials);
  EXPECT_EQ(zrs.MaterialOf<TexturedMaterial>(zrs.PlacedUnder("all")).colours[0],
            (Colour{1, 0, 0, 1}));
}

}  // namespace
}  // namespace ZR::Testing
