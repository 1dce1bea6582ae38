#include "convert/pmi/add_pmi_semantic_visitor.h"

#include <numbers>

#include "print_pmi_text.h"
#include "support/host/walk_test.h"

namespace ZR {
namespace {

using namespace StandIn;

class AddPmiSemantic : public Testing::HostTest {};

// All occurrences share the one part, so a walk can meet the same annotation once under each of
// them.
ModelFile& AddModel(std::vector<Entity> annotations, size_t occurrenceCount = 1) {
  Part& part = AddPart({});
  part.annotations = std::move(annotations);
  std::vector<Entity> occurrences(occurrenceCount);
  for (Entity& occurrence : occurrences) occurrence = AddOccurrence("", part);
  return AddModelFile(std::move(occurrences));
}

// Container and visitor are new on each call, so nothing that a visitor remembers reaches the next
// walk.
void Walk(Entity modelFile) {
  VisitorContainer container;
  container.SetWalkSharedPartsAgain(true);
  container.AddVisitor(std::make_unique<AddPMISemanticVisitor>(container));
  EXPECT_EQ(WalkModelFile(ModelFileHolder(modelFile), container, false), Status::Ok);
}

PmiTextList AttributesOf(const Markup& markup) {
  PmiTextList list;
  for (const Attribute& attribute : markup.attributes) {
    EXPECT_EQ(attribute.entries.size(), 1u);
    // A missing entry or a value that is no text throws here, so an attribute of the wrong shape
    // can't pass for a match.
    const AttributeEntry& entry = attribute.entries.at(0);
    EXPECT_EQ(entry.title.Get(), nullptr);
    EXPECT_EQ(entry.unit, kNoUnit);
    AddPair(list, attribute.title.View(), std::get<Text>(entry.value).View());
  }
  return list;
}

const PmiTextList kDatumA{{"Markup Type", "DATUM FEATURE"}, {"Text", "A"}};

TEST_F(AddPmiSemantic, AddsToAMarkupAndTakesNothingFromIt) {
  DatumMarkup& datum = AddDatumFeature("Base", "A");
  datum.persistentId = 77;
  datum.attributes = {{"Author", {{.value = Text("me")}}}};

  Walk(AddModel({AddAnnotationSet({AddAnnotation({}), AddAnnotation(datum)})}));
  EXPECT_EQ(AttributesOf(datum), (PmiTextList{{"Author", "me"}, kDatumA[0], kDatumA[1]}));
  EXPECT_EQ(datum.name.View(), "Base");
  EXPECT_EQ(datum.persistentId, 77u);
  EXPECT_EQ(CallCount("KVXRootBaseSet"), 2u);
}

TEST_F(AddPmiSemantic, TakesTheUnitAndTheModellerFromTheModelFile) {
  const Markup& length = AddDimension("", 1);
  const Markup& angle = AddDimension("", std::numbers::pi, {}, DimensionUnitKind::Angle);
  ModelFile& model = AddModel({AddAnnotation(length), AddAnnotation(angle)});
  model.unit = 1000;
  model.modellerType = 3;

  Walk(model);
  // A unit of 1000 is named m, and modeller type 3 has its angles in radians, so pi becomes 180.
  EXPECT_THAT(AttributesOf(length), testing::Contains(PmiText{"Unit", "m"}));
  EXPECT_THAT(AttributesOf(angle), testing::Contains(PmiText{"Value", "180.000000"}));
}

TEST_F(AddPmiSemantic, AMarkupGetsItsTextsOnceHoweverOftenItIsMet) {
  DatumMarkup& datum = AddDatumFeature("", "A");
  // Two annotations under three occurrences make six meetings with one markup.
  const Entity model = AddModel({AddAnnotation(datum), AddAnnotation(datum)}, 3);
  Walk(model);
  EXPECT_EQ(AttributesOf(datum), kDatumA);
  EXPECT_EQ(CallCount("KVXRootBaseGet"), 2u);  // One read and its release.

  // This visitor finds the texts already on the markup and must not add them a second time.
  Walk(model);
  EXPECT_EQ(AttributesOf(datum), kDatumA);

  // A markup that has changed between two conversions says something new.
  datum.upperText = "B";
  Walk(model);
  EXPECT_EQ(AttributesOf(datum).back(), (PmiText{"Text", "B"}));
}

TEST_F(AddPmiSemantic, WritesWhatTheHostLetsIt) {
  for (const char* function : {"KVXMkpMarkupGet", "KVXRootBaseGet", "KVXRootBaseSet"}) {
    const Markup& datum = AddDatumFeature("", "A");
    FailFunction(function);
    // Walk expects Ok too, so a refused call costs the markup its attributes but does not stop the
    // walk.
    Walk(AddModel({AddAnnotation(datum)}));
    ClearFaults();
    EXPECT_EQ(AttributesOf(datum), PmiTextList()) << function;
  }

  // The root base is read, then released, and then the first attribute is created.
  const Markup& markup = Add<Markup>();
  // When the release fails, its status is returned and nothing has been written yet.
  FailNthCall(2, Status{-7});
  EXPECT_EQ(WritePairsAsAttributes(markup, kDatumA), Status{-7});
  EXPECT_EQ(AttributesOf(markup), PmiTextList());
  // When creating the first attribute fails, only that pair is lost: the second is still written
  // and the result is Ok.
  FailNthCall(3);
  EXPECT_EQ(WritePairsAsAttributes(markup, kDatumA), Status::Ok);
  EXPECT_EQ(AttributesOf(markup), PmiTextList{kDatumA[1]});
}

}  // namespace
}  // namespace ZR
