/*
 * Adds small parts to the root that carry colour in different ways: by a style on an item, a set,
 * an occurrence, a mesh face or a vertex, or through a texture or a material. Each helper builds
 * its content and returns an entity, and AddShowcaseGeometry puts it under the root. The blocks go
 * in first and come with their own assembly; the other parts are each given an occurrence and a
 * place in a row.
 */
#include "sample/scenes/showcase.h"

namespace ZR::Sample {
namespace {

using namespace StandIn;

// The host's codes of base units.
constexpr uint32_t kFoot = 8;
constexpr uint32_t kGram = 10;

// Changes the item in place and returns the same reference, so a call can stand inside the list
// given to AddPart. The whole Graphics is replaced, so anything set in it before is lost.
template <typename Kind>
Kind& Styled(Kind& item, Text name, uint32_t style) {
  item.name = std::move(name);
  item.graphics = Graphics{.style = style};
  return item;
}

// Ten by ten in the xy plane, in two faces of one triangle each.
TriangleMesh MakeSquare() {
  // Both triangles run counter-clockwise seen from +z and share the diagonal from point 0 to point
  // 2.
  return {.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
          .faces = {{.triangles = {{0, 1, 2}}}, {.triangles = {{0, 2, 3}}}}};
}

// One part used three times: as it is, turned a quarter about z in another colour, and hidden.
Entity AddBlocks() {
  Part& block =
      AddPart({Styled(AddBox({0, 0, 0}, {4, 2, 1}), "block body", AddColourStyle(1, 0, 0))});
  block.name = "block";
  // A unit is a product of powers: gram times foot to the power -3 is grams per cubic foot.
  block.attributes = {
      {"Width", {{.value = 4.0, .unit = AddUnit({{.code = kFoot}})}}},
      {"Density",
       {{.value = 2.5, .unit = AddUnit({{.code = kGram}, {.code = kFoot, .power = -3}})}}},
  };

  Occurrence& plain = AddOccurrence("plain block", block);
  plain.attributes = {{"Supplier", {{.value = Text("Müller")}}}, {"Count", {{.value = 3}}}};

  // The block's x axis becomes y and its y axis becomes -x, so its corner (4, 2, 1) lands at (8,
  // 4, 1) in the assembly.
  Occurrence& turned = AddOccurrence(
      "turned block", block,
      AddPlacement({.origin = {10, 0, 0}, .firstAxis = {0, 1, 0}, .secondAxis = {-1, 0, 0}}));
  // The shared body already has a red style, so the blue is given as one that imposes itself.
  turned.graphics = Graphics{.style = AddColourStyle(0, 0, 1), .imposesStyle = true};

  Occurrence& hidden = AddOccurrence("hidden block", block, AddTranslation({15, 0, 0}));
  // Hidden on the occurrence, not on the part, which the other two occurrences still show.
  hidden.graphics = Graphics{.shown = false};
  return AddAssembly("blocks", {plain, turned, hidden}, AddTranslation({0, 0, 5}));
}

// The boxes have no style of their own; the green is given once, to the set.
Entity AddPosts() {
  ItemSet& set = AddSet({AddBox({0, 0, 0}, {1, 1, 3}), AddBox({2, 0, 0}, {3, 1, 6})});
  return AddPart({Styled(set, "post set", AddColourStyle(0, 1, 0))});
}

Entity AddFaceColours() {
  // MakeSquare returns a new mesh each time, so the styles set here do not reach the other
  // squares.
  TriangleMesh square = MakeSquare();
  square.faces[0].style = AddColourStyle(1, 1, 0);
  square.faces[1].style = AddColourStyle(0, 1, 1);
  return AddPart({Styled(AddMesh(square), "two faces", AddColourStyle(1, 1, 1))});
}

Entity AddVertexColours() {
  TriangleMesh square = MakeSquare();
  // One colour for each point, in the order of the points.
  square.colours = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  return AddPart({Styled(AddMesh(square), "four corners", AddColourStyle(1, 1, 1))});
}

Entity AddTextured() {
  // Three bytes a pixel and no padding between rows: 2 x 2 x 3 = 12 bytes.
  const uint32_t chequers = AddPicture(
      {.width = 2, .height = 2, .bytes = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}});
  const uint32_t texture =
      AddTextureApplication({.material = AddMaterial({.diffuse = AddColour(1, 1, 1)}),
                             .definition = AddTextureDefinition({.picture = chequers})});
  TriangleMesh square = MakeSquare();
  // One pair for each point, in the same order, so the picture covers the square exactly once.
  square.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  return AddPart({Styled(AddMesh(square), "chequered", AddMaterialStyle(texture))});
}

Entity AddBrass() {
  const uint32_t brass = AddMaterial({
      .diffuse = AddColour(0.75, 0.5, 0.25),
      .emissive = AddColour(0, 0, 0),
      .attributes = {{"MetallicFactor", {{.value = 1.0}}}, {"RoughnessFactor", {{.value = 0.25}}}},
  });
  return AddPart({Styled(AddBox({0, 0, 0}, {5, 3, 2}), "ingot", AddMaterialStyle(brass))});
}

Entity AddConstruction() {
  const uint32_t dashed = AddStyle(
      {.colourOrMaterial = AddColour(0, 0, 0), .linePattern = AddLinePattern({0.5, 0.25})});
  return AddPart({
      Styled(AddWire({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}}), "dashed wire", dashed),
      Styled(AddPointSet({{1, 5, 0}, {2, 6, 0}, {3, 7, 0}}), "points", AddColourStyle(1, 0, 1)),
      Styled(AddCoordinateSystem(AddTranslation({0, 0, 2})), "datum frame", kNoStyle),
  });
}

}  // namespace

void AddShowcaseGeometry(Occurrence& root) {
  root.sons.push_back(AddBlocks());

  // The others stand in a row beside the blocks.
  Vec3d position = {0, 20, 0};
  // Moves on by 20 after each part, so the order of the calls sets the places: the posts stand at
  // x = 0, the face colours at 20 and the construction at 100.
  const auto place = [&](Text name, Entity part) {
    root.sons.push_back(AddOccurrence(std::move(name), part, AddTranslation(position)));
    position.x += 20;
  };
  place("posts", AddPosts());
  place("face colours", AddFaceColours());
  place("vertex colours", AddVertexColours());
  place("textured", AddTextured());
  place("brass", AddBrass());
  place("construction", AddConstruction());
}

}  // namespace ZR::Sample
