/*
 * Keeps the contents of tessellations in vectors that own their data. The 3D, wire and markup
 * kinds derive from Tessellation, so each has coordinates beside its own arrays, and the faces of
 * a Tess3D carry their own starts, sizes and colours.
 */
#pragma once

// Tessellations exactly as their records give them. The shapes write these for everyday cases.

#include <vector>

#include "host/records/tessellation.h"
#include "standin/object.h"

namespace ZR::StandIn {

struct Tessellation : Object {
  std::vector<double> coordinates;
};

struct TessFace {
  uint16_t usedGroups = 0;
  uint32_t dataStart = 0;
  std::vector<uint32_t> sizes;
  uint32_t textureSetCount = 0;
  uint32_t wireStart = 0;
  std::vector<uint32_t> wireSizes;
  std::vector<uint8_t> colourBytes;
  bool coloursHaveAlpha = false;
  // kNoStyle marks a face without a style, for which no style array is lent.
  uint32_t style = kNoStyle;
};

struct Tess3D : Kind<EntityType::Tess3D, Tessellation> {
  std::vector<double> normals;
  std::vector<double> textureCoordinates;
  std::vector<uint32_t> indices;
  std::vector<uint32_t> wireIndices;
  std::vector<TessFace> faces;
};

struct Tess3DWire : Kind<EntityType::Tess3DWire, Tessellation> {
  std::vector<uint32_t> words;
};

struct TessMarkup : Kind<EntityType::TessMarkup, Tessellation> {
  std::vector<uint32_t> codes;
  std::vector<Text> texts;
  uint8_t behaviour = 0;
};

}  // namespace ZR::StandIn
