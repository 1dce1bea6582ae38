#pragma once

// The feature control frames of a GD&T markup:
//
//   SemanticRow& row = AddSemanticRow(3, AddTolerance(0.05, ZoneShape::Diameter),
//                                     {AddRowDatum("A"), AddRowDatum("B")});
//   GdtMarkup& position = AddGdt("Position", {AddControlFrame({row})});

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "host/records/control_frames.h"
#include "standin/object.h"

namespace ZR::StandIn {

using NumberOrText = std::variant<double, Text>;

struct ControlFrame : Kind<EntityType::FeatureControlFrame, Object> {
  std::vector<Entity> rows;
  bool isSemantic = true;  // If not, only KVXMDFeatureControlFrameGet reads it.
};

struct SemanticRow : Object {
  int32_t characteristic = 0;
  Text toleranceText;
  Entity toleranceValue;
  std::array<Entity, 3> datums;
  bool isFilledInPart = false;  // Its getter then answers Status::RowFilledInPart.
};

struct DraftingRow : Kind<EntityType::DraftingRow, Object> {
  int32_t characteristic = 0;
  std::vector<Text> boxes;  // Rich texts.
};

struct RowDatum : Object {
  Text text;
  uint32_t modifier = 0;
  Entity next;
  Entity linkedItem;
};

struct FrameValue : Object {
  NumberOrText value;
};

struct ToleranceValue : Object {
  Text text;
  double number = 0;
  ZoneShape zoneShape = ZoneShape::Width;
  uint32_t modifier = 0;
  bool isStatistical = false;
  bool isFreeState = false;
  Entity tolerancePerUnit;
  Entity projectedZone;
  Entity profileTolerance;  // From AddFrameValue, as is the next.
  Entity maximumBonus;
};

struct TolerancePerUnit : Object {
  double firstLength = 0;
  std::optional<double> secondLength;
  Entity refinementZone;  // From AddFrameValue.
};

struct ProjectedZone : Object {
  NumberOrText length;
  std::optional<double> position;
};

ControlFrame& AddControlFrame(std::vector<Entity> rows);
SemanticRow& AddSemanticRow(int32_t characteristic, Entity toleranceValue = {},
                            std::array<Entity, 3> datums = {});
DraftingRow& AddDraftingRow(int32_t characteristic, std::vector<Text> boxes);
RowDatum& AddRowDatum(Text text, Entity next = {});
ToleranceValue& AddTolerance(double number, ZoneShape zoneShape = ZoneShape::Width);
FrameValue& AddFrameValue(NumberOrText value);

}  // namespace ZR::StandIn
