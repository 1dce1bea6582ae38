#pragma once

#include <vector>

#include "standin/markups.h"

namespace ZR::StandIn {

struct DatumMarkup : Kind<EntityType::MarkupDatum, Markup> {
  Text upperText;
  Text lowerText;
  bool isTarget = false;
  bool isDiameter = false;
  bool isIndividual = false;
};

struct GdtMarkup : Kind<EntityType::MarkupGdt, Markup> {
  std::vector<Entity> frames;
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

}  // namespace ZR::StandIn
