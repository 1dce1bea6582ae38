#include "convert/pmi/markup_texts.h"

#include <gmock/gmock.h>

#include <numbers>

#include "convert/pmi/rich_text.h"
#include "print_pmi_text.h"
#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR {
namespace {

using namespace StandIn;
using testing::AllOf;
using testing::Contains;

// Passed as the model's unit, this makes lengths be labelled inch; the numbers themselves are not
// converted.
constexpr double kInch = 25.4;

class MarkupTexts : public Testing::HostTest {};

PmiTextList Describe(Entity markup, uint32_t modellerType = 0) {
  return DescribeMarkup(markup, kInch, modellerType);
}

// The pairs of a markup that has this one row, without their common prefix.
PmiTextList DescribeRow(Entity row) {
  constexpr std::string_view kPrefix = "Frame1/Row1/";
  PmiTextList list = Describe(AddGdt("", {AddControlFrame({row})}));
  // The first two pairs, markup type and tolerance unit, belong to the whole markup. The list must
  // hold at least these two, or the erase would run past its end.
  list.erase(list.begin(), list.begin() + 2);
  for (PmiText& text : list) {
    EXPECT_THAT(text.title, testing::StartsWith(std::string(kPrefix)));
    text.title.erase(0, kPrefix.size());
  }
  return list;
}

// A row with every part that a row can have.
SemanticRow& AddFullRow() {
  auto& perUnit = Add<TolerancePerUnit>();
  perUnit.firstLength = 25;
  perUnit.secondLength = 10;
  // The value exists but its text is null, which the description gives as the word null.
  perUnit.refinementZone = AddFrameValue(Text());

  auto& projected = Add<ProjectedZone>();
  projected.length = "12 MIN";
  projected.position = 2;

  ToleranceValue& tolerance = AddTolerance(0.05, ZoneShape::Diameter);
  tolerance.tolerancePerUnit = perUnit;
  tolerance.projectedZone = projected;
  tolerance.profileTolerance = AddFrameValue(0.25);
  tolerance.maximumBonus = AddFrameValue("0.1 MAX");
  tolerance.modifier = 7;
  tolerance.isStatistical = tolerance.isFreeState = true;

  // The primary datum is combined with a second one that has a null text.
  RowDatum& primary = AddRowDatum("A", AddRowDatum({}));
  primary.modifier = 2;
  primary.linkedItem = AddLinkedItem({}, AddOccurrence("Housing"));
  RowDatum& tertiary = AddRowDatum("C");
  // The linked occurrence has an empty name, so no Datum Linked pair comes of it.
  tertiary.linkedItem = AddLinkedItem({}, AddOccurrence(""));

  // The empty second place gives no pair, and the datum after it is still the tertiary one.
  SemanticRow& row = AddSemanticRow(3, tolerance, {primary, {}, tertiary});
  // The row's own text adds a second Tolerance Value after the 0.050000 of the tolerance.
  row.toleranceText = "0,05";
  return row;
}

TEST_F(MarkupTexts, RichTextBecomesPlain) {
  // A symbol becomes its name with a space on each side, except that none is put at the start of
  // the text. Symbol 99 has no name, so only its two spaces are left. The byte FF can't occur in
  // UTF-8 and is dropped, while C2 B5 becomes U+00B5.
  const std::pair<std::string, std::wstring> cases[] = {
      {"", L""},
      {"2X" + Symbol(kDiameterSymbol), L"2X Diameter "},
      {Symbol(kDiameterSymbol) + "0.1" + Symbol(kMaximumMaterialSymbol),
       L"Diameter 0.1 Maximum Material "},
      {"a" + Symbol(99) + "b", L"a  b"},
      {"5 \xC2\xB5\xFFm", L"5 \u00B5m"},
  };
  // Old contents must be replaced, which the first case checks with its empty result.
  std::wstring plain = L"left over";
  for (const auto& [rich, expected] : cases) {
    EXPECT_EQ(RichTextToWide(rich.c_str(), plain), Status::Ok);
    EXPECT_EQ(plain, expected);
  }
  // The cast gives both elements the type const char*, as the type of the list could not be
  // deduced from a bare nullptr beside a string. At the first refusal the output still holds the
  // last case's text, so failing must also clear it.
  for (const char* refused : {"{open", static_cast<const char*>(nullptr)}) {
    EXPECT_TRUE(Failed(RichTextToWide(refused, plain)));
    EXPECT_EQ(plain, L"");
  }
}

TEST_F(MarkupTexts, NotesDatumsAndOtherKinds) {
  auto& text = Add<TextMarkup>();
  text.frameType = 3;
  text.alignment = 2;
  auto& rich = Add<RichTextMarkup>();
  rich.frameType = 255;
  rich.alignment = 1;
  auto& other = Add<Markup>();
  // The type is overwritten with a kind that has no description of its own.
  other.type = EntityType::LastMarkupKind;

  const auto addTarget = [](Text upper, bool isDiameter) -> DatumMarkup& {
    DatumMarkup& target = AddDatumFeature("", std::move(upper));
    target.lowerText = "A1";
    target.isTarget = true;
    target.isDiameter = isDiameter;
    return target;
  };
  DatumMarkup& individual = AddDatumFeature("", "B");
  // The diameter flag counts for a target only, so it leaves no trace in the pairs of this
  // feature.
  individual.isIndividual = individual.isDiameter = true;

  const PmiText feature{"Markup Type", "DATUM FEATURE"};
  const PmiText target{"Markup Type", "DATUM TARGET"};
  const PmiText lower{"Lower Text", "A1"};
  // A null text is written as NULL, and a target's diameter mark is put in front of it even then.
  const std::pair<Entity, PmiTextList> cases[] = {
      {text, {{"Markup Type", "TEXT"}, {"Frame type", "Circle"}, {"Alignement type", "Underline"}}},
      {rich,
       {{"Markup Type", "RICH TEXT"}, {"Frame type", "Custom"}, {"Alignement type", "Below"}}},
      {other, {{"Markup Type", "Not supported"}}},
      {AddDatumFeature("", {}), {feature, {"Text", "NULL"}}},
      {individual, {feature, {"Text", "B"}, {"Individual", "true"}}},
      {addTarget("6", false), {target, {"Upper Text", "6"}, lower}},
      {addTarget("6", true), {target, {"Upper Text", "(diameter) 6"}, lower}},
      {addTarget({}, true), {target, {"Upper Text", "(diameter) NULL"}, lower}},
  };
  for (const auto& [markup, expected] : cases) EXPECT_EQ(Describe(markup), expected);
}

TEST_F(MarkupTexts, Dimension) {
  DimensionMarkup& dimension = AddDimension("", 12.5, {.upper = 0.1, .lower = -0.2});
  dimension.dimensionType = 9;
  dimension.symbol = -1;
  dimension.additionalSymbol = 28;
  dimension.suffix = "H7";
  // The prefix comes out as it stands, braces included.
  dimension.prefix = "{26}";
  auto& value = Get<DimensionValue>(dimension.dimensionValue);
  value.textBefore = "2X" + Symbol(kDiameterSymbol);
  // The open brace makes this invalid as rich text, and the raw text is then given instead of
  // none. The empty text below still gets its pair.
  value.textAbove = "{no rich text";
  value.textBelow = "";

  EXPECT_EQ(Describe(dimension), (PmiTextList{{"Markup Type", "DIMENSION"},
                                              {"Dimension type", "Diameter"},
                                              {"Value", "12.500000"},
                                              {"Tol sup", "0.100000"},
                                              {"Tol inf", "-0.200000"},
                                              {"Text Before", "2X Diameter "},
                                              {"Text Above", "{no rich text"},
                                              {"Text Below", ""},
                                              {"Unit", "inch"},
                                              {"Symbol", "Unknown"},
                                              {"AdditionnalSymbol", "Envelope"},
                                              {"Suffixe", "H7"},
                                              {"Prefixe", "{26}"}}));
  // Without a dimension value there are no pairs for value, tolerances or unit.
  EXPECT_EQ(Describe(Add<DimensionMarkup>()),
            (PmiTextList{{"Markup Type", "DIMENSION"}, {"Dimension type", "Distance"}}));
}

TEST_F(MarkupTexts, OnlyOneModellersAnglesAreInRadians) {
  constexpr double kQuarterTurn = std::numbers::pi / 2;
  const Entity angle = AddDimension("", kQuarterTurn, {}, DimensionUnitKind::Angle);
  const DimensionMarkup& unformatted = AddDimension("", kQuarterTurn);
  Get<DimensionValue>(unformatted.dimensionValue).format = {};

  // Of the two modeller types tried, only 3 has its angles turned into degrees: pi / 2 gives 90
  // there and stays 1.570796 for 2, though both are labelled degree. Unit kind 0 is treated as an
  // angle, and a value without a format as a length.
  const struct {
    Entity dimension;
    uint32_t modellerType;
    const char* value;
    const char* unit;
  } cases[] = {
      {angle, 3, "90.000000", "degree"},
      {angle, 2, "1.570796", "degree"},
      {AddDimension("", kQuarterTurn, {}, DimensionUnitKind{0}), 3, "90.000000", "degree"},
      {AddDimension("", kQuarterTurn), 3, "1.570796", "inch"},
      {unformatted, 3, "1.570796", "inch"},
  };
  for (const auto& [dimension, modellerType, value, unit] : cases) {
    const PmiTextList list = Describe(dimension, modellerType);
    EXPECT_THAT(list, Contains(PmiText{"Value", value}));
    EXPECT_THAT(list, Contains(PmiText{"Unit", unit}));
  }
}

TEST_F(MarkupTexts, FramesAndRowsAreCountedWhateverTheyAre) {
  SemanticRow& partial = AddSemanticRow(5);
  partial.isFilledInPart = true;
  // The first two rows can't be described, yet each takes a number, so the third comes out as
  // Row3. In the same way the text markup between the frames takes number 2, and this frame is
  // Frame3.
  ControlFrame& drawn = AddControlFrame({Entity(), Add<Markup>(), partial});
  // Neither this flag nor isFilledInPart keeps the row from being described.
  drawn.isSemantic = false;

  const Entity gdt = AddGdt("", {AddControlFrame({AddSemanticRow(3)}), Add<TextMarkup>(), drawn});
  EXPECT_EQ(Describe(gdt), (PmiTextList{{"Markup Type", "GD&T"},
                                        {"Tolerance Unit", "inch"},
                                        {"Frame1/Row1/Geometric characteristic", "3.000000"},
                                        {"GD&T", "No Semantic"},
                                        {"GDT", "No Semantic"},
                                        {"GDT", "No Semantic"},
                                        {"Frame3/Row3/Geometric characteristic", "5.000000"}}));
}

TEST_F(MarkupTexts, SemanticRow) {
  // The tolerance comes first, and each kind of it that is set opens with its own Tolerance Type.
  // The row's text follows, then the datums, where CombinedDatum announces a further datum that is
  // titled next.
  EXPECT_EQ(DescribeRow(AddFullRow()),
            (PmiTextList{{"Geometric characteristic", "3.000000"},
                         {"Tolerance Value", "0.050000"},
                         {"Tolerance Type", "TolerancePerUnit"},
                         {"TolerancePerUnit UnitLengthOrAreaFirstValue", "25.000000"},
                         {"TolerancePerUnit UnitAreaSecondLength", "10.000000"},
                         {"TolerancePerUnit HasRefinementZone", "true"},
                         {"TolerancePerUnit RefinementZone", "null"},
                         {"Tolerance Type", "ProjectedZone"},
                         {"ProjectedZone Length", "12 MIN"},
                         {"ProjectedZone Position", "2.000000"},
                         {"Tolerance Type", "ProfileTolerance"},
                         {"ProfileTolerance", "0.250000"},
                         {"Tolerance Type", "MaximumBonus"},
                         {"MaximumBonus", "0.1 MAX"},
                         {"Tolerance as diameter", "true"},
                         {"Feature Modifier", "7.000000"},
                         {"Statistical", "true"},
                         {"Free State", "true"},
                         {"Tolerance Value", "0,05"},
                         {"Primary Datum Ref.", "A"},
                         {"Datum Modifier", "2.000000"},
                         {"Datum Linked", "Housing"},
                         {"CombinedDatum", "true"},
                         {"next", "null"},
                         {"Datum Modifier", "0.000000"},
                         {"Tertiary Datum Ref.", "C"},
                         {"Datum Modifier", "0.000000"}}));

  // Shape 4 has no title and must add no pair. The diameter is covered by the full row above.
  const std::pair<ZoneShape, const char*> shapes[] = {
      {ZoneShape::Radius, "Tolerance as radius"},
      {ZoneShape::Spherical, "Tolerance as spherical"},
      {ZoneShape{4}, nullptr},
  };
  for (const auto& [shape, title] : shapes) {
    ToleranceValue& tolerance = AddTolerance(1, shape);
    // This text takes the place of the number 1 as the tolerance's value.
    tolerance.text = "0.2/100";
    PmiTextList expected{{"Geometric characteristic", "0.000000"}, {"Tolerance Value", "0.2/100"}};
    if (title != nullptr) expected.push_back({title, "true"});
    expected.push_back({"Feature Modifier", "0.000000"});
    EXPECT_EQ(DescribeRow(AddSemanticRow(0, tolerance)), expected);
  }
}

TEST_F(MarkupTexts, DraftingRow) {
  // A null datum keeps its place here with an empty value, whereas a semantic row leaves it out.
  // After the third, further datums are all titled Datum.
  const Entity row = AddDraftingRow(8, {Symbol(kDiameterSymbol) + "0.1", "A", {}, "C", "D", "E"});
  EXPECT_EQ(DescribeRow(row), (PmiTextList{{"Geometric characteristic", "8.000000"},
                                           {"Value", "Diameter 0.1"},
                                           {"Primary Datum", "A"},
                                           {"Secondary Datum", ""},
                                           {"Tertiary Datum", "C"},
                                           {"Datum", "D"},
                                           {"Datum", "E"}}));
  // A row that can't be read is told of as a whole, without the prefix of its pairs.
  FailFunction("KVXMDFCFDraftingRowGet");
  EXPECT_EQ(Describe(AddGdt("", {AddControlFrame({row})})),
            (PmiTextList{{"Markup Type", "GD&T"},
                         {"Tolerance Unit", "inch"},
                         {"Details", "No semantic content"}}));
}

TEST_F(MarkupTexts, ARingOfCombinedDatumsGivesEachOnce) {
  // The longest ring would take 20,000 nested calls if it were followed by recursion.
  for (const size_t length : {size_t{1}, size_t{2}, size_t{20'000}}) {
    RowDatum& last = AddRowDatum("last");
    Entity first = last;
    for (size_t i = 1; i < length; ++i) first = AddRowDatum("", first);
    // This closes the ring; with a length of 1 the datum points to itself, and following next
    // never meets a null.
    last.next = first;

    // A text and a modifier for each datum, and a pair between each two.
    const PmiTextList list = DescribeRow(AddSemanticRow(0, {}, {Entity(), first}));
    // Two pairs for each of n datums and n - 1 links make 3n - 1, and the row's characteristic is
    // one more. A ring of 2 gives 6.
    ASSERT_EQ(list.size(), 3 * length);
    // The first place is empty, so the ring hangs on the second. The pair before it is the
    // characteristic.
    EXPECT_EQ(list[1].title, "Secondary Datum Ref.");
    EXPECT_EQ(list[list.size() - 2].value, "last");
  }
}

TEST_F(MarkupTexts, AFailedReadCostsOnlyWhatHangsOnIt) {
  const Entity gdt = AddGdt("", {AddControlFrame({AddFullRow()})});
  const Entity dimension = AddDimension("", 2, {}, DimensionUnitKind::Angle);
  const std::string row = "Frame1/Row1/";

  // The full row gives 27 pairs, 29 with the two of the markup. When the per-unit read fails, four
  // pairs become one Error, which leaves 26. When the datums fail, the eight pairs of the primary
  // and tertiary become two, which leaves 23. A failed tolerance ends the row, datums included:
  // characteristic and Error make 4.
  const struct {
    const char* function;
    Entity markup;
    size_t pairCount;
    PmiText expected;
  } cases[] = {
      {"KVXEntityGetType", gdt, 1, {"Markup Type", "Not supported"}},
      {"KVXMarkupTextGet", Add<TextMarkup>(), 1, {"Markup Type", "TEXT"}},
      {"KVXMarkupDimensionGet", dimension, 1, {"Markup Type", "DIMENSION"}},
      {"KVXMDDimensionValueGet", dimension, 3, {"Value", "2.000000"}},
      {"KVXMDDimensionValueFormatGet", dimension, 6, {"Unit", "inch"}},
      {"KVXMarkupGDTGet", gdt, 2, {"Tolerance Unit", "inch"}},
      {"KVXMDSemanticFeatureControlFrameGet", gdt, 29, {row + "Datum Linked", "Housing"}},
      {"KVXMDFCFSemanticRowGet", gdt, 3, {"GDT", "No Semantic"}},
      {"KVXMDFCFToleranceValueGet", gdt, 4, {row + "Tolerance Value", "Error"}},
      {"KVXMDFCTolerancePerUnitGet", gdt, 26, {row + "TolerancePerUnit", "Error"}},
      {"KVXMDFCProjectedZoneGet", gdt, 28, {row + "ProjectedZone", "Error"}},
      {"KVXMDFCValueGet", gdt, 29, {row + "MaximumBonus", "Error"}},
      {"KVXMDFCFRowDatumGet", gdt, 23, {row + "Tertiary Datum Ref.", "Error"}},
      {"KVXMiscMarkupLinkedItemGet", gdt, 28, {row + "CombinedDatum", "true"}},
  };
  for (const auto& [function, markup, pairCount, expected] : cases) {
    SCOPED_TRACE(function);
    FailFunction(function);
    EXPECT_THAT(Describe(markup), AllOf(testing::SizeIs(pairCount), Contains(expected)));
    // A fault stays in force until it is cleared, and each case must fail through its own function
    // only.
    ClearFaults();
  }

  // Failing alone, the first of these reads costs nothing, as the 29 pairs above show. Only when
  // the second is refused too is the frame given up.
  FailFunction("KVXMDSemanticFeatureControlFrameGet");
  FailFunction("KVXMDFeatureControlFrameGet");
  EXPECT_EQ(Describe(gdt).back(), (PmiText{"GD&T", "No Semantic"}));
  FailFunction("KVXMarkupDatumGet");
  // An unreadable datum gives no pairs, not even its markup type, which a text or a dimension
  // keeps.
  EXPECT_EQ(Describe(AddDatumFeature("", "A")), PmiTextList());
}

TEST_F(MarkupTexts, NothingLeaksWhicheverCallFails) {
  // A semantic and a drafting row in one frame bring the host calls of both kinds into the count.
  const Entity drafting = AddDraftingRow(8, {"a" + Symbol(kDiameterSymbol), "A"});
  const Entity gdt = AddGdt("", {AddControlFrame({AddFullRow(), drafting})});
  const uint64_t before = CallCount();
  Describe(gdt);
  // A run without faults sets the range. Up to the failing call each later run is the same as this
  // one, so every number from 1 to calls is reached.
  const uint64_t calls = CallCount() - before;

  for (uint64_t n = 1; n <= calls; ++n) {
    FailNthCall(n);
    Describe(gdt);
    // Looking after each run ties a leak to the call whose failure caused it, and the assertion
    // stops at the first.
    ASSERT_THAT(Ledger(), testing::IsEmpty()) << "call " << n;
  }
  // This shows that a fault struck in every run, so none passed merely because nothing failed.
  EXPECT_EQ(InjectedFailures(), calls);
}

}  // namespace
}  // namespace ZR
