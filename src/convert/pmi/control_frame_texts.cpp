/*
 * Turns the rows of a feature control frame into title and value pairs. Each row gets its own
 * RowTexts, which puts the row's prefix before the titles, and RowPairs picks the reader: the
 * semantic one if the host can give that record, otherwise the one for a drafting row's text
 * boxes. The readers append to one shared list, so the order of their calls is the order of the
 * pairs. Where a single value, a zone or a datum can't be read, an "Error" pair takes its place
 * and the row goes on.
 */
#include "convert/pmi/control_frame_texts.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/text.h"
#include "convert/pmi/rich_text.h"
#include "host/host_record.h"
#include "host/records/references.h"
#include "host/records/root_base.h"
#include "traversal/seen_set.h"

namespace ZR {
namespace {

constexpr std::string_view kCharacteristic = "Geometric characteristic";
constexpr std::string_view kToleranceValue = "Tolerance Value";
constexpr std::string_view kToleranceType = "Tolerance Type";

// Adds the pairs of one row to a list, each title behind the row's prefix.
class RowTexts {
 public:
  RowTexts(PmiTextList& list, size_t frameIndex, size_t rowIndex)
      : list_(list), prefix_(fmt::format("Frame{}/Row{}/", frameIndex + 1, rowIndex + 1)) {}

  void Text(std::string_view title, std::string_view text) {
    AddPair(list_, ConcatText(prefix_, title), text);
  }

  // Codes are written as numbers too, decimals and all.
  void Number(std::string_view title, double number) {
    AddNumberPair(list_, ConcatText(prefix_, title), number);
  }

  void Flag(std::string_view title) { Text(title, "true"); }
  void Error(std::string_view title) { Text(title, "Error"); }

  // A pair that stands for the whole row, as the pairs for rows of no kind do.
  void Whole(std::string_view title, std::string_view text) { AddPair(list_, title, text); }

 private:
  // Held by reference: the list must outlive the row.
  PmiTextList& list_;
  std::string prefix_;
};

// Within a frame a missing text is written in lower case.
std::string_view TextOrNull(const char* text) { return text != nullptr ? text : "null"; }

void ValuePair(std::string_view title, const FrameValueData& value, RowTexts& row) {
  // The flag decides which of the two members counts; a text may be missing, and then reads
  // "null".
  if (value.isText != 0) {
    row.Text(title, TextOrNull(value.text));
  } else {
    row.Number(title, value.number);
  }
}

void ValuePair(std::string_view title, Entity entity, RowTexts& row) {
  const HostRecord<FrameValueData> value(entity);
  if (!value) return row.Error(title);
  ValuePair(title, *value, row);
}

// A kind of tolerance that consists of one value.
void ValueTolerancePairs(std::string_view type, Entity value, RowTexts& row) {
  // The type is written before the value is read, so it stays even if the value turns out as
  // "Error". A profile tolerance of 0.1 gives Tolerance Type "ProfileTolerance", then
  // ProfileTolerance "0.100000".
  row.Text(kToleranceType, type);
  ValuePair(type, value, row);
}

void TolerancePerUnitPairs(Entity entity, RowTexts& row) {
  row.Text(kToleranceType, "TolerancePerUnit");
  const HostRecord<TolerancePerUnitData> perUnit(entity);
  if (!perUnit) return row.Error("TolerancePerUnit");

  row.Number("TolerancePerUnit UnitLengthOrAreaFirstValue", perUnit->firstLength);
  // Null means that there is no second length, and no pair is added; a length of 0 would be
  // written.
  if (perUnit->secondLength != nullptr) {
    row.Number("TolerancePerUnit UnitAreaSecondLength", *perUnit->secondLength);
  }
  if (perUnit->refinementZone) {
    row.Flag("TolerancePerUnit HasRefinementZone");
    ValuePair("TolerancePerUnit RefinementZone", perUnit->refinementZone, row);
  }
}

void ProjectedZonePairs(Entity entity, RowTexts& row) {
  row.Text(kToleranceType, "ProjectedZone");
  const HostRecord<ProjectedZoneData> zone(entity);
  if (!zone) return row.Error("ProjectedZone");

  ValuePair("ProjectedZone Length", zone->length, row);
  if (zone->position != nullptr) row.Number("ProjectedZone Position", *zone->position);
}

void ToleranceValuePairs(const ToleranceValueData& tolerance, RowTexts& row) {
  // A text takes precedence over the number, which is then left out.
  if (tolerance.text != nullptr) {
    row.Text(kToleranceValue, tolerance.text);
  } else {
    row.Number(kToleranceValue, tolerance.number);
  }

  // These four don't exclude each other: each one present adds its own "Tolerance Type" pair, so
  // that title may repeat.
  if (tolerance.tolerancePerUnit) TolerancePerUnitPairs(tolerance.tolerancePerUnit, row);
  if (tolerance.projectedZone) ProjectedZonePairs(tolerance.projectedZone, row);
  if (tolerance.profileTolerance) {
    ValueTolerancePairs("ProfileTolerance", tolerance.profileTolerance, row);
  }
  if (tolerance.maximumBonus) ValueTolerancePairs("MaximumBonus", tolerance.maximumBonus, row);

  switch (tolerance.zoneShape) {
    case ZoneShape::Diameter: row.Flag("Tolerance as diameter"); break;
    case ZoneShape::Radius: row.Flag("Tolerance as radius"); break;
    case ZoneShape::Spherical: row.Flag("Tolerance as spherical"); break;
    case ZoneShape::Width: break;
  }
  row.Number("Feature Modifier", tolerance.modifier);
  if (tolerance.isStatistical != 0) row.Flag("Statistical");
  if (tolerance.isFreeState != 0) row.Flag("Free State");
}

void DatumLinkPair(Entity linkedItem, RowTexts& row) {
  const HostRecord<LinkedItemData> link(linkedItem);
  const HostRecord<RootBaseData> target(link->targetOccurrence);
  const std::string_view name = HostText(target->name);
  // A link whose target has no name leaves no pair.
  if (!name.empty()) row.Text("Datum Linked", name);
}

// A datum and those it is combined with. A chain that returns to itself ends before the repeat.
void DatumReferencePairs(std::string_view title, Entity entity, RowTexts& row) {
  SeenSet<Entity> seen;
  // The first datum goes into the set too, or a chain that leads back to it would write it twice.
  // A chain from A to B and back to A gives A under the passed title, "CombinedDatum", then B
  // under "next", and ends there.
  seen.Insert(entity);
  for (;; title = "next") {
    const HostRecord<RowDatumData> datum(entity);
    if (!datum) return row.Error(title);

    row.Text(title, TextOrNull(datum->text));
    row.Number("Datum Modifier", datum->modifier);
    DatumLinkPair(datum->linkedItem, row);

    entity = datum->next;
    if (!entity || !seen.Insert(entity)) return;
    row.Flag("CombinedDatum");
  }
}

void SemanticRowPairs(const SemanticRowData& record, RowTexts& row) {
  static constexpr std::array kDatumTitles = {"Primary Datum Ref.", "Secondary Datum Ref.",
                                              "Tertiary Datum Ref."};

  row.Number(kCharacteristic, record.characteristic);
  if (record.toleranceValue) {
    const HostRecord<ToleranceValueData> tolerance(record.toleranceValue);
    // This ends the whole row: the tolerance text and the datums aren't written either.
    if (!tolerance) return row.Error(kToleranceValue);
    ToleranceValuePairs(*tolerance, row);
  }
  // Not an alternative to the record above: a row with both gets two "Tolerance Value" pairs.
  if (record.toleranceText != nullptr) row.Text(kToleranceValue, record.toleranceText);

  // kDatumTitles must have a title for each slot. An empty slot is skipped without moving the
  // others: with only the second one set, the title is still "Secondary Datum Ref.".
  for (size_t i = 0; i < record.datums.size(); ++i) {
    if (record.datums[i]) DatumReferencePairs(kDatumTitles[i], record.datums[i], row);
  }
}

void DraftingRowPairs(Entity entity, RowTexts& row) {
  // The last title serves all further boxes.
  static constexpr std::array kBoxTitles = {"Value", "Primary Datum", "Secondary Datum",
                                            "Tertiary Datum", "Datum"};

  const HostRecord<DraftingRowData> record(entity);
  // Nothing of the row is known here, and the pair carries no row prefix.
  if (!record) return row.Whole("Details", "No semantic content");

  row.Number(kCharacteristic, record->characteristic);
  const std::span<const char* const> boxes = record->Boxes();
  std::wstring plain;
  for (size_t i = 0; i < boxes.size(); ++i) {
    RichTextToWide(boxes[i], plain);  // A box that can't be read keeps its place, empty.
    // The fifth box has index 4 and gets "Datum", and so does the sixth, as the index stops at 4.
    row.Text(kBoxTitles[std::min(i, kBoxTitles.size() - 1)], NarrowToUtf8(plain));
  }
}

// False when the entity is no kind of row.
bool RowPairs(Entity entity, RowTexts& row) {
  const EntityType type = TypeOf(entity);
  if (type == EntityType::Unknown) return false;

  // The host is asked first whatever the type: it may know the meaning of a drafting row too.
  if (const HostRecord<SemanticRowData> semantic(entity); semantic) {
    SemanticRowPairs(*semantic, row);
    return true;
  }
  // No semantic record came back, so only a drafting row still has something to read.
  if (type != EntityType::DraftingRow) return false;
  DraftingRowPairs(entity, row);
  return true;
}

}  // namespace

void FeatureControlFrameRows(const FeatureControlFrameData& frame, PmiTextList& list,
                             size_t frameIndex) {
  const std::span<const Entity> rows = frame.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows are numbered by position, so one without semantics still uses up its number.
    RowTexts row(list, frameIndex, i);
    if (!RowPairs(rows[i], row)) AddPair(list, "GDT", "No Semantic");
  }
}

}  // namespace ZR
