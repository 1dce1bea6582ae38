// Some titles here are oddly spelled. Viewers look for them as they are.

#include "convert/pmi/markup_texts.h"

#include <numbers>

#include "convert/pmi/control_frame_texts.h"
#include "convert/pmi/vocabulary.h"
#include "host/host_record.h"
#include "host/records/semantic_markups.h"

namespace ZR {
namespace {

constexpr std::string_view kMarkupType = "Markup Type";

// The one modeller whose angular dimensions are not in degrees.
constexpr uint32_t kModellerWithRadians = 3;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

template <typename Record>
void TextPairs(Entity markup, std::string_view markupType, PmiTextList& list) {
  // Goes in before the read, so a markup that can't be read still shows its type.
  AddPair(list, kMarkupType, markupType);
  const HostRecord<Record> text(markup);
  if (!text) return;

  FrameTypeText(list, "Frame type", text->frameType);
  TextAlignmentText(list, "Alignement type", text->alignment);
}

void DatumPairs(Entity markup, PmiTextList& list) {
  const HostRecord<MarkupDatumData> datum(markup);
  // The type depends on the record, so nothing is added without it; the list stays empty and no
  // attribute gets written.
  if (!datum) return;

  if (datum->isTarget != 0) {
    AddPair(list, kMarkupType, "DATUM TARGET");
    AddPair(list, "Upper Text", datum->upperText);
    // Acts on the pair just added, so it must follow it directly: "5" becomes "(diameter) 5", and
    // a missing text "(diameter) NULL".
    if (datum->isDiameter != 0) list.back().value.insert(0, "(diameter) ");
    AddPair(list, "Lower Text", datum->lowerText);
  } else {
    AddPair(list, kMarkupType, "DATUM FEATURE");
    AddPair(list, "Text", datum->upperText);
  }
  if (datum->isIndividual != 0) AddPair(list, "Individual", "true");
}

// False when the entity is no feature control frame, or can't be read as one.
bool FramePairs(Entity entity, size_t frameIndex, PmiTextList& list) {
  if (TypeOf(entity) != EntityType::FeatureControlFrame) return false;
  const HostRecord<FeatureControlFrameData> frame(entity);
  if (!frame) return false;

  FeatureControlFrameRows(*frame, list, frameIndex);
  return true;
}

void GdtPairs(Entity markup, double unit, PmiTextList& list) {
  AddPair(list, kMarkupType, "GD&T");
  AddPair(list, "Tolerance Unit", ToleranceUnitText(unit).text);

  const HostRecord<MarkupGdtData> gdt(markup);
  const std::span<const Entity> frames = gdt->Frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    // The index counts frames that fail too: if the first one does, the rows of the second still
    // begin with "Frame2/".
    if (!FramePairs(frames[i], i, list)) AddPair(list, "GD&T", "No Semantic");
  }
}

void DimensionPairs(Entity markup, double unit, uint32_t modellerType, PmiTextList& list) {
  AddPair(list, kMarkupType, "DIMENSION");
  const HostRecord<MarkupDimensionData> dimension(markup);
  if (!dimension) return;

  DimensionTypeText(list, "Dimension type", dimension->type);
  // Without a value entity even the plain value is left out. The returned status isn't needed: a
  // failed read still adds the bare value.
  if (dimension->dimensionValue) {
    DimensionValuePairs(dimension->value, unit, modellerType, dimension->dimensionValue, list);
  }
  // A 0 stands for no symbol, so no pair is written for it.
  if (dimension->symbol != 0) DimensionSymbolText(list, "Symbol", dimension->symbol);
  if (dimension->additionalSymbol != 0) {
    DimensionSymbolText(list, "AdditionnalSymbol", dimension->additionalSymbol);
  }
  // Unlike the texts around the value, these two are taken as they are, not read as rich text.
  AddTextPair(list, "Suffixe", dimension->suffix, {.skipMissing = true});
  AddTextPair(list, "Prefixe", dimension->prefix, {.skipMissing = true});
}

// Whatever has a readable format that is not a length's counts as an angle.
bool IsAngle(const DimensionValueData& value) {
  // A value without a format, or with one that can't be read, counts as a length: it isn't
  // converted and gets the model's unit.
  if (!value.format) return false;
  const HostRecord<DimensionValueFormatData> format(value.format);
  return format && format->unitKind != DimensionUnitKind::Length;
}

}  // namespace

PmiTextList DescribeMarkup(Entity markup, double unit, uint32_t modellerType) {
  PmiTextList list;
  switch (TypeOf(markup)) {
    case EntityType::MarkupText: TextPairs<MarkupTextData>(markup, "TEXT", list); break;
    case EntityType::MarkupRichText:
      TextPairs<MarkupRichTextData>(markup, "RICH TEXT", list);
      break;
    case EntityType::MarkupDatum: DatumPairs(markup, list); break;
    case EntityType::MarkupGdt: GdtPairs(markup, unit, list); break;
    case EntityType::MarkupDimension: DimensionPairs(markup, unit, modellerType, list); break;
    // Other types still get one pair, so the list is not empty for them.
    default: AddPair(list, kMarkupType, "Not supported"); break;
  }
  return list;
}

Status DimensionValuePairs(double value, double unit, uint32_t modellerType, Entity valueEntity,
                           PmiTextList& list) {
  const HostRecord<DimensionValueData> details(valueEntity);
  // Without the details there is no telling a length from an angle, so the value goes out
  // unconverted and without a unit.
  if (!details) {
    AddNumberPair(list, "Value", value);
    return details.Status();
  }

  const bool isAngle = IsAngle(*details);
  const bool inRadians = isAngle && modellerType == kModellerWithRadians;
  // Dividing by pi / 180 gives degrees, which the unit below names: pi / 2 radians is written as
  // "90.000000".
  AddNumberPair(list, "Value", inRadians ? value / kRadiansPerDegree : value);
  AddNumberPair(list, "Tol sup", details->upperTolerance);
  AddNumberPair(list, "Tol inf", details->lowerTolerance);

  // A missing text adds no pair; one that the host can't read as rich text is written as it
  // stands.
  constexpr TextOptions kOptionalRichText{.skipMissing = true, .rich = true};
  AddTextPair(list, "Text Before", details->textBefore, kOptionalRichText);
  AddTextPair(list, "Text After", details->textAfter, kOptionalRichText);
  AddTextPair(list, "Text Above", details->textAbove, kOptionalRichText);
  AddTextPair(list, "Text Below", details->textBelow, kOptionalRichText);

  AddPair(list, "Unit", isAngle ? "degree" : ToleranceUnitText(unit).text);
  return Status::Ok;
}

}  // namespace ZR
