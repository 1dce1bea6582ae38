/*
 * Plays the SDK's part for feature control frames: frames list rows, and rows lead to tolerances
 * and datums. The Add functions build these objects, and the getters turn them into lent records.
 * Links between objects go out as handles, each to be read with a getter of its own. Most kinds
 * use the plain Getter wrapper; frames and semantic rows are written out by hand because two
 * functions read the same object.
 */
#include "standin/control_frames.h"

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// Frames and rows have two getters each, and only the plain one releases.

void LendFrame(const ControlFrame& frame, FeatureControlFrameData& record) {
  // The loan is booked under the plain getter whichever function was called, since that is the one
  // that takes the record back.
  Lend(
      record, [&](Loan& loan) { loan.Array(record.rows, record.rowCount, frame.rows); },
      FunctionPosition<&Api::KVXMDFeatureControlFrameGet>());
}

void GetFrame(Entity entity, FeatureControlFrameData* record) {
  // A null entity is the request to release: the record is taken back and nothing is read.
  if (!entity) return TakeBack(Checked(record));
  LendFrame(Get<ControlFrame>(entity), Checked(record));
}

void GetSemanticFrame(Entity entity, FeatureControlFrameData* record) {
  const auto& frame = Get<ControlFrame>(entity);
  // Refused before anything is lent, so the caller has no record to give back.
  if (!frame.isSemantic) throw Refusal("a frame that is only drawn");
  LendFrame(frame, Checked(record));
}

void LendRow(const SemanticRow& row, SemanticRowData& record) {
  const auto describe = [&](Loan& loan) {
    record.characteristic = row.characteristic;
    loan.Characters(record.toleranceText, row.toleranceText);
    record.toleranceValue = row.toleranceValue;
    record.datums = row.datums;
  };
  Lend(record, describe, FunctionPosition<&Api::KVXMDFCFDrawingRowGet>());
}

void GetRow(Entity entity, SemanticRowData* record) {
  if (!entity) return TakeBack(Checked(record));
  LendRow(Get<SemanticRow>(entity), Checked(record));
}

Status GetSemanticRow(Entity entity, SemanticRowData* record) {
  const auto& row = Get<SemanticRow>(entity);
  // Lending comes before the choice of status, so a caller that gets RowFilledInPart still holds a
  // filled record and has to release it.
  LendRow(row, Checked(record));
  return row.isFilledInPart ? Status::RowFilledInPart : Status::Ok;
}

void DescribeDraftingRow(const DraftingRow& row, DraftingRowData& record, Loan& loan) {
  record.characteristic = row.characteristic;
  // Two levels are lent: first an array with one slot per box, then the characters for each slot.
  // A row with three boxes takes one array and three texts.
  const auto boxes = loan.Elements(record.boxes, record.boxCount, row.boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) loan.Characters(boxes[i], row.boxes[i]);
}

void DescribeDatum(const RowDatum& datum, RowDatumData& record, Loan& loan) {
  loan.Characters(record.text, datum.text);
  record.modifier = datum.modifier;
  // Datums form a linked list, and a row's three places each hold only the head of one.
  record.next = datum.next;
  record.linkedItem = datum.linkedItem;
}

// Shared by stand-alone frame values and by the length embedded in a projected zone. Just one side
// is written: a text sets `isText` and `text`, a number such as 0.5 sets `number` alone.
void DescribeNumberOrText(const NumberOrText& value, FrameValueData& record, Loan& loan) {
  if (const auto* text = std::get_if<Text>(&value)) {
    record.isText = 1;
    loan.Characters(record.text, *text);
  } else {
    record.number = std::get<double>(value);
  }
}

void DescribeValue(const FrameValue& value, FrameValueData& record, Loan& loan) {
  DescribeNumberOrText(value.value, record, loan);
}

void DescribeTolerance(const ToleranceValue& tolerance, ToleranceValueData& record, Loan& loan) {
  loan.Characters(record.text, tolerance.text);
  record.number = tolerance.number;
  record.zoneShape = tolerance.zoneShape;
  record.modifier = tolerance.modifier;
  record.isStatistical = tolerance.isStatistical;
  record.isFreeState = tolerance.isFreeState;
  record.tolerancePerUnit = tolerance.tolerancePerUnit;
  record.projectedZone = tolerance.projectedZone;
  record.profileTolerance = tolerance.profileTolerance;
  record.maximumBonus = tolerance.maximumBonus;
}

void DescribePerUnit(const TolerancePerUnit& perUnit, TolerancePerUnitData& record, Loan& loan) {
  record.firstLength = perUnit.firstLength;
  // An optional length is lent as a value of its own, so zero stays distinct from absent. When
  // absent, the field isn't touched.
  if (perUnit.secondLength) loan.Value(record.secondLength, *perUnit.secondLength);
  record.refinementZone = perUnit.refinementZone;
}

void DescribeProjectedZone(const ProjectedZone& zone, ProjectedZoneData& record, Loan& loan) {
  DescribeNumberOrText(zone.length, record.length, loan);
  if (zone.position) loan.Value(record.position, *zone.position);
}

// The two loose getters accept a null entity as a release. Their semantic counterparts are plain
// functions, as they never take a record back.
const Exports exports{
    LooseGetter<&Api::KVXMDFeatureControlFrameGet, GetFrame>(),
    Function<&Api::KVXMDSemanticFeatureControlFrameGet, GetSemanticFrame>(),
    LooseGetter<&Api::KVXMDFCFDrawingRowGet, GetRow>(),
    Function<&Api::KVXMDFCFSemanticRowGet, GetSemanticRow>(),
    Getter<DescribeDraftingRow>(),
    Getter<DescribeDatum>(),
    Getter<DescribeValue>(),
    Getter<DescribeTolerance>(),
    Getter<DescribePerUnit>(),
    Getter<DescribeProjectedZone>(),
};

}  // namespace

// The frame starts out semantic. Clearing `isSemantic` on the returned reference makes
// GetSemanticFrame refuse it, while GetFrame still reads it.
ControlFrame& AddControlFrame(std::vector<Entity> rows) {
  auto& frame = Add<ControlFrame>();
  frame.rows = std::move(rows);
  return frame;
}

// The tolerance text and `isFilledInPart` keep their defaults until the caller sets them on the
// returned row.
SemanticRow& AddSemanticRow(int32_t characteristic, Entity toleranceValue,
                            std::array<Entity, 3> datums) {
  auto& row = Add<SemanticRow>();
  row.characteristic = characteristic;
  row.toleranceValue = toleranceValue;
  row.datums = datums;
  return row;
}

DraftingRow& AddDraftingRow(int32_t characteristic, std::vector<Text> boxes) {
  auto& row = Add<DraftingRow>();
  row.characteristic = characteristic;
  row.boxes = std::move(boxes);
  return row;
}

// `next` must exist already, so a chain is built from its end: AddRowDatum("A", AddRowDatum("B"))
// gives A followed by B.
RowDatum& AddRowDatum(Text text, Entity next) {
  auto& datum = Add<RowDatum>();
  datum.text = std::move(text);
  datum.next = next;
  return datum;
}

// Sets the number and zone shape only. The text, modifier, flags and linked values stay at their
// defaults unless set through the returned reference.
ToleranceValue& AddTolerance(double number, ZoneShape zoneShape) {
  auto& tolerance = Add<ToleranceValue>();
  tolerance.number = number;
  tolerance.zoneShape = zoneShape;
  return tolerance;
}

FrameValue& AddFrameValue(NumberOrText value) {
  auto& frameValue = Add<FrameValue>();
  frameValue.value = std::move(value);
  return frameValue;
}

}  // namespace ZR::StandIn
