/*
 * Answers the getters for markups with a meaning, and builds the objects that they read. Getter
 * turns each describe function into a table entry that finds the entity, checks and clears the
 * record, and handles the release. The bodies therefore only copy fields, and lend texts and
 * arrays through the Loan.
 */
#include "standin/semantic_markups.h"

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// One body serves two unrelated kinds with equal field names. The Record argument decides which
// table entry it fills, through Record::kGetter.
template <typename Subject, typename Record>
void DescribeText(const Subject& text, Record& record) {
  record.frameType = text.frameType;
  record.alignment = text.alignment;
}

void DescribeDatum(const DatumMarkup& datum, MarkupDatumData& record, Loan& loan) {
  // A null text lends nothing and leaves the field as Lend cleared it. An empty one is still lent,
  // as a single terminating zero.
  loan.Characters(record.upperText, datum.upperText);
  loan.Characters(record.lowerText, datum.lowerText);
  record.isTarget = datum.isTarget;
  record.isDiameter = datum.isDiameter;
  record.isIndividual = datum.isIndividual;
}

void DescribeGdt(const GdtMarkup& gdt, MarkupGdtData& record, Loan& loan) {
  // The entities are copied, so later changes to `frames` don't reach a filled record. An empty
  // list lends nothing and gives the count 0.
  loan.Array(record.frames, record.frameCount, gdt.frames);
}

void DescribeDimension(const DimensionMarkup& dimension, MarkupDimensionData& record, Loan& loan) {
  record.type = dimension.dimensionType;
  // Just the entity is passed on; the tolerances and the format each take a further getter call.
  record.dimensionValue = dimension.dimensionValue;
  record.value = dimension.value;
  record.symbol = dimension.symbol;
  record.additionalSymbol = dimension.additionalSymbol;
  loan.Characters(record.suffix, dimension.suffix);
  loan.Characters(record.prefix, dimension.prefix);
}

void DescribeValue(const DimensionValue& value, DimensionValueData& record, Loan& loan) {
  record.upperTolerance = value.tolerances.upper;
  record.lowerTolerance = value.tolerances.lower;
  loan.Characters(record.textBefore, value.textBefore);
  loan.Characters(record.textAfter, value.textAfter);
  loan.Characters(record.textAbove, value.textAbove);
  loan.Characters(record.textBelow, value.textBelow);
  record.format = value.format;
}

void DescribeFormat(const DimensionValueFormat& format, DimensionValueFormatData& record) {
  record.unitKind = format.unitKind;
}

const Exports exports{
    Getter<DescribeText<TextMarkup, MarkupTextData>>(),
    Getter<DescribeText<RichTextMarkup, MarkupRichTextData>>(),
    Getter<DescribeDatum>(),
    Getter<DescribeGdt>(),
    Getter<DescribeDimension>(),
    Getter<DescribeValue>(),
    Getter<DescribeFormat>(),
};

}  // namespace

DatumMarkup& AddDatumFeature(Text name, Text letter) {
  auto& datum = Add<DatumMarkup>(std::move(name));
  datum.upperText = std::move(letter);
  return datum;
}

GdtMarkup& AddGdt(Text name, std::vector<Entity> frames) {
  auto& gdt = Add<GdtMarkup>(std::move(name));
  gdt.frames = std::move(frames);
  return gdt;
}

// Built from the inside out, because each object refers to the one made before it. For the width
// in the header, 40 goes to the markup, 0.1 and -0.1 to its DimensionValue, and Length to the
// format.
DimensionMarkup& AddDimension(Text name, double value, Tolerances tolerances,
                              DimensionUnitKind unitKind) {
  auto& format = Add<DimensionValueFormat>();
  format.unitKind = unitKind;

  auto& dimensionValue = Add<DimensionValue>();
  dimensionValue.tolerances = tolerances;
  dimensionValue.format = format;

  auto& dimension = Add<DimensionMarkup>(std::move(name));
  dimension.value = value;
  dimension.dimensionValue = dimensionValue;
  return dimension;
}

}  // namespace ZR::StandIn
