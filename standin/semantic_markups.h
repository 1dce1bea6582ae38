#pragma once

// Markups that have a meaning besides their tessellation:
//
//   DimensionMarkup& width = AddDimension("Width", 40, {.upper = 0.1, .lower = -0.1});
//   width.tessellation = ...;
//   width.linkedItems = {AddLinkedItem(AddTopologyReference(...))};
//   part.annotations = {AddAnnotation(width), AddAnnotation(AddDatumFeature("Base", "A"))};

#include <vector>

#include "host/records/semantic_markups.h"
#include "standin/markups.h"

namespace ZR::StandIn {

struct TextMarkup : Kind<EntityType::MarkupText, Markup> {
  int32_t frameType = 0;
  uint32_t alignment = 0;
};

struct RichTextMarkup : Kind<EntityType::MarkupRichText, Markup> {
  int32_t frameType = 0;
  uint32_t alignment = 0;
};

struct DatumMarkup : Kind<EntityType::MarkupDatum, Markup> {
  Text upperText;
  Text lowerText;
  bool isTarget = false;
  bool isDiameter = false;
  bool isIndividual = false;
};

struct GdtMarkup : Kind<EntityType::MarkupGdt, Markup> {
  std::vector<Entity> frames;  // From AddControlFrame.
};

struct DimensionMarkup : Kind<EntityType::MarkupDimension, Markup> {
  uint32_t dimensionType = 0;
  Entity dimensionValue;
  double value = 0;
  int32_t symbol = 0;
  int32_t additionalSymbol = 0;
  Text suffix;
  Text prefix;
};

struct Tolerances {
  double upper = 0;
  double lower = 0;
};

// Its texts are rich texts.
struct DimensionValue : Object {
  Tolerances tolerances;
  Text textBefore;
  Text textAfter;
  Text textAbove;
  Text textBelow;
  Entity format;
};

struct DimensionValueFormat : Object {
  DimensionUnitKind unitKind = DimensionUnitKind::Length;
};

DatumMarkup& AddDatumFeature(Text name, Text letter);
GdtMarkup& AddGdt(Text name, std::vector<Entity> frames);

// A dimension along with its DimensionValue and that one's format.
DimensionMarkup& AddDimension(Text name, double value, Tolerances tolerances = {},
                              DimensionUnitKind unitKind = DimensionUnitKind::Length);

}  // namespace ZR::StandIn
