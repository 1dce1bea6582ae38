#pragma once

// The feature control frames of a GD&T markup, and what their rows are made of.

#include "host/records/record.h"

namespace ZR {

struct FeatureControlFrameData {
  // A frame is read with its semantic rows where the host has them, and else as it is drawn. Either
  // record goes back through the second function.
  static Status Get(Entity frame, FeatureControlFrameData* record) {
    if (frame && !Failed(Host().KVXMDSemanticFeatureControlFrameGet(frame, record))) {
      return Status::Ok;
    }
    return Host().KVXMDFeatureControlFrameGet(frame, record);
  }

  uint16_t recordSize = sizeof(FeatureControlFrameData);
  uint32_t rowCount = 0;
  const Entity* rows = nullptr;
  std::array<uint8_t, 16> reserved{};

  std::span<const Entity> Rows() const { return HostArray(rows, rowCount); }
};
static_assert(sizeof(FeatureControlFrameData) == 32);
static_assert(offsetof(FeatureControlFrameData, rowCount) == 4);
static_assert(offsetof(FeatureControlFrameData, rows) == 8);

struct SemanticRowData {
  // One function fills the record and another releases it.
  static Status Get(Entity row, SemanticRowData* record) {
    if (!row) return Host().KVXMDFCFDrawingRowGet({}, record);
    const Status status = Host().KVXMDFCFSemanticRowGet(row, record);
    return status == Status::RowFilledInPart ? Status::Ok : status;
  }

  uint16_t recordSize = sizeof(SemanticRowData);
  int32_t characteristic = 0;
  const char* toleranceText = nullptr;
  Entity toleranceValue{};
  std::array<Entity, 3> datums{};  // Primary, secondary and tertiary.
};
static_assert(sizeof(SemanticRowData) == 48);
static_assert(offsetof(SemanticRowData, characteristic) == 4);
static_assert(offsetof(SemanticRowData, toleranceText) == 8);
static_assert(offsetof(SemanticRowData, toleranceValue) == 16);
static_assert(offsetof(SemanticRowData, datums) == 24);

// A row of which the host knows only what is written in its boxes.
struct DraftingRowData {
  static constexpr auto kGetter = &HostApiTable::KVXMDFCFDraftingRowGet;

  uint16_t recordSize = sizeof(DraftingRowData);
  int32_t characteristic = 0;
  uint32_t boxCount = 0;
  const char* const* boxes = nullptr;  // Rich texts.

  std::span<const char* const> Boxes() const { return HostArray(boxes, boxCount); }
};
static_assert(sizeof(DraftingRowData) == 24);

// A row's reference to a datum.
struct RowDatumData {
  static constexpr auto kGetter = &HostApiTable::KVXMDFCFRowDatumGet;

  uint16_t recordSize = sizeof(RowDatumData);
  const char* text = nullptr;
  uint32_t modifier = 0;
  Entity next{};  // The datum that this one is combined with.
  Entity linkedItem{};
};
static_assert(sizeof(RowDatumData) == 40);
static_assert(offsetof(RowDatumData, text) == 8);
static_assert(offsetof(RowDatumData, modifier) == 16);
static_assert(offsetof(RowDatumData, next) == 24);
static_assert(offsetof(RowDatumData, linkedItem) == 32);

// A quantity that is given as a number or as a text.
struct FrameValueData {
  static constexpr auto kGetter = &HostApiTable::KVXMDFCValueGet;

  uint16_t recordSize = sizeof(FrameValueData);
  uint8_t isText = 0;
  const char* text = nullptr;
  double number = 0;
};
static_assert(sizeof(FrameValueData) == 24);

enum class ZoneShape : uint32_t { Width = 0, Diameter = 1, Radius = 2, Spherical = 3 };

struct ToleranceValueData {
  static constexpr auto kGetter = &HostApiTable::KVXMDFCFToleranceValueGet;

  uint16_t recordSize = sizeof(ToleranceValueData);
  uint8_t isStatistical = 0;
  uint8_t isFreeState = 0;
  ZoneShape zoneShape{};
  const char* text = nullptr;  // Stands in for the number.
  double number = 0;
  Entity tolerancePerUnit{};
  Entity projectedZone{};
  Entity profileTolerance{};  // A frame value, as is the next.
  Entity maximumBonus{};
  uint32_t modifier = 0;
};
static_assert(sizeof(ToleranceValueData) == 64);

// The length or the area over which a tolerance holds.
struct TolerancePerUnitData {
  static constexpr auto kGetter = &HostApiTable::KVXMDFCTolerancePerUnitGet;

  uint16_t recordSize = sizeof(TolerancePerUnitData);
  double firstLength = 0;
  const double* secondLength = nullptr;  // Only an area has one.
  Entity refinementZone{};               // A frame value.
};
static_assert(sizeof(TolerancePerUnitData) == 32);

struct ProjectedZoneData {
  static constexpr auto kGetter = &HostApiTable::KVXMDFCProjectedZoneGet;

  uint16_t recordSize = sizeof(ProjectedZoneData);
  FrameValueData length{};
  const double* position = nullptr;
};
static_assert(sizeof(ProjectedZoneData) == 40);

}  // namespace ZR
