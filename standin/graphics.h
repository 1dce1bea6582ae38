#pragma once

// The global graphics tables. Each Add function gives the index of its new entry.

#include <array>
#include <optional>
#include <vector>

#include "host/records/textures.h"
#include "standin/geometry.h"

namespace ZR::StandIn {

uint32_t AddColour(double red, double green, double blue);

struct Style {
  uint32_t colourOrMaterial = kNoIndex;
  bool isMaterial = false;  // A texture application counts as one.
  std::optional<uint8_t> transparency;
  uint32_t linePattern = kNoIndex;
  double width = 0;
  uint8_t flag = 0;
  std::array<uint8_t, 4> furtherFlags{};
};

uint32_t AddStyle(const Style& style);
uint32_t AddColourStyle(double red, double green, double blue);
uint32_t AddMaterialStyle(uint32_t materialOrTextureApplication);

// The record of a style; that of the default Style for kNoStyle.
StyleData StyleRecordOf(uint32_t style);

struct Material {
  uint32_t ambient = kNoIndex;  // These four are colours.
  uint32_t diffuse = kNoIndex;
  uint32_t emissive = kNoIndex;
  uint32_t specular = kNoIndex;
  double ambientAlpha = 1;
  double diffuseAlpha = 1;
  double emissiveAlpha = 1;
  double specularAlpha = 1;
  double shininess = 0;
  std::vector<Attribute> attributes;  // Those of a physically based material, say.
};

struct TextureApplication {
  uint32_t material = kNoIndex;
  uint32_t definition = kNoIndex;
  uint32_t next = kNoIndex;
};

// These two count together, from 0.
uint32_t AddMaterial(Material material);
uint32_t AddTextureApplication(const TextureApplication& application);

struct TextureDefinition {
  uint32_t picture = kNoIndex;
  uint32_t usage = TextureUsage::kDiffuse;
  TextureFunction function = TextureFunction::Modulate;
  TextureWrapping wrapping = TextureWrapping::Repeat;
  std::optional<Matrix4> transformation;
};

uint32_t AddTextureDefinition(const TextureDefinition& definition);

struct Picture {
  PictureFormat format = PictureFormat::Rgb;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bytes;
};

uint32_t AddPicture(Picture picture);

// A dash, a gap, a dash and so on.
uint32_t AddLinePattern(std::vector<double> lengths);

struct HatchingLine {
  Point2 origin;
  Point2 offset;
  double angle = 0;
};

// These two count together, from 0.
uint32_t AddHatchingPattern(std::vector<HatchingLine> lines);
uint32_t AddSolidPattern(uint32_t colourOrMaterial, bool isMaterial = false);

}  // namespace ZR::StandIn
