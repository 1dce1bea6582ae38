#include "standin/semantic_markups.h"

#include "host/records/semantic_markups.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeDatum(const DatumMarkup& datum, MarkupDatumData& record, Loan& loan) {
  loan.Characters(record.upperText, datum.upperText);
  loan.Characters(record.lowerText, datum.lowerText);
  record.isTarget = datum.isTarget;
  record.isDiameter = datum.isDiameter;
  record.isIndividual = datum.isIndividual;
}

void DescribeGdt(const GdtMarkup& gdt, MarkupGdtData& record, Loan& loan) {
  loan.Array(record.frames, record.frameCount, gdt.frames);
}

void DescribeDimension(const DimensionMarkup& dimension, MarkupDimensionData& record, Loan& loan) {
  record.type = dimension.dimensionType;
  record.dimensionValue = dimension.dimensionValue;
  record.value = dimension.value;
  record.symbol = dimension.symbol;
  record.additionalSymbol = dimension.additionalSymbol;
  loan.Characters(record.suffix, dimension.suffix);
  loan.Characters(record.prefix, dimension.prefix);
}

const Exports exports{
    Getter<DescribeDatum>(),
    Getter<DescribeGdt>(),
    Getter<DescribeDimension>(),
};

}  // namespace

}  // namespace ZR::StandIn
