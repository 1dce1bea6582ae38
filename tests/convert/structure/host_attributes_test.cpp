#include <gmock/gmock.h>

#include "support/host/tree_writer_test.h"

namespace ZR {
namespace {

using namespace StandIn;
using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

Attribute TextAttribute(const char* title, const char* value) {
  return {title, {{{}, Text(value)}}};
}

class HostAttributes : public TreeWriterTest {
 protected:
  // The node of an occurrence that has nothing but these attributes.
  TreeAssembly NodeWith(std::vector<Attribute> attributes) {
    // Repeated calls add further occurrences called "a", but each conversion gets just the new
    // one, so the lookup by name stays unambiguous.
    Occurrence& occurrence = AddOccurrence("a");
    occurrence.attributes = std::move(attributes);
    return Convert({occurrence}).Named("a");
  }
};

TEST_F(HostAttributes, EachEntryBecomesAnAttributeWithItsValueAsText) {
  // The second unit has a power and a factor of its own, so a writer that drops either one is
  // noticed.
  const uint16_t acceleration = AddUnit({{.code = 8}, {.code = 29, .power = -2, .factor = 7}});
  const Attribute attribute{
      "T", {{"W", 2.5, acceleration}, {"N", -3}, {"D", Time{60}}, {{}, Text("x")}, {"E", {}}}};

  const TreeAttributes joined = NodeWith({attribute}).attributes;
  // An entry without a title goes by the title of its attribute alone, and an entry without a
  // value is kept with empty text.
  ASSERT_THAT(AttributeTexts(joined),
              ElementsAre("T/W=2.500000", "T/N=-3", "T/D=60", "T=x", "T/E="));
  // The kind still tells the type of the host's value after it has become text: here a real
  // number, an integer, a time, a text and nothing, in that order.
  for (size_t i = 0; i < joined.size(); ++i) {
    EXPECT_EQ(joined[i].valueKind, (std::array{2, 1, 3, 4, 0}[i]));
  }
  EXPECT_THAT(joined[0].units, ElementsAre(TreeUnit{1, 1, 0.3048}, TreeUnit{3, -2, 7}));
  EXPECT_THAT(joined[1].units, IsEmpty());

  // With this switch off the five entries remain, but title and entry are joined by '|' instead of
  // '/'.
  settings.attributeTexts = false;
  EXPECT_THAT(AttributeTexts(NodeWith({attribute}).attributes),
              ElementsAre("T|W=2.500000", "T|N=-3", "T|D=60", "T=x", "T|E="));

  settings.attributes = false;
  EXPECT_THAT(NodeWith({attribute}).attributes, IsEmpty());
}

TEST_F(HostAttributes, APersistentIdIsItsNumberOrElseItsText) {
  Occurrence& numbered = AddOccurrence("numbered");
  // This number is above 2147483647, the largest signed 32-bit value, so it would turn negative if
  // it were written as signed.
  numbered.persistentId = 4'000'000'000;
  numbered.persistentIdText = "unused";
  Occurrence& worded = AddOccurrence("worded");
  worded.persistentIdText = "a7";
  Occurrence& blank = AddOccurrence("blank");
  // An empty text counts as no id: the node gets no attribute at all, rather than one with an
  // empty value.
  blank.persistentIdText = "";

  const TreeAssembly root = Convert({numbered, worded, blank});
  EXPECT_THAT(AttributeTexts(root.children[0].attributes), ElementsAre("persistentId=4000000000"));
  EXPECT_THAT(AttributeTexts(root.children[1].attributes), ElementsAre("persistentId=a7"));
  EXPECT_THAT(root.children[2].attributes, IsEmpty());
}

TEST_F(HostAttributes, OccurrencesInheritFromPrototypesAndThePartGetsItsOwnOnce) {
  Part& part = AddPart({AddTriangle()});
  part.attributes = {TextAttribute("Part", "p")};
  Occurrence& file = AddOccurrence("file", part);
  file.attributes = {TextAttribute("Author", "f")};
  Occurrence& prototype = AddOccurrence("prototype");
  prototype.prototype = file;
  prototype.attributes = {TextAttribute("Finish", "inherited"), TextAttribute("Lot", "3")};
  Occurrence& first = AddOccurrence("first");
  Occurrence& second = AddOccurrence("second");
  // Both occurrences reach the part through two steps, prototype and then file. What prototype
  // says lands on the occurrence nodes, while the attributes of file, which holds the part
  // directly, go to the part node ahead of the part's own.
  first.prototype = second.prototype = prototype;
  first.attributes = {TextAttribute("Finish", "own")};
  Occurrence& partless = AddOccurrence("partless");
  // Without a part of its own or through a prototype, the occurrence takes the attributes of its
  // external data.
  partless.externalData = AddOccurrence("external");
  Get<Occurrence>(partless.externalData).attributes = {TextAttribute("Source", "e")};

  const TreeAssembly root = Convert({first, second, partless});
  const auto textsOf = [&](const char* name) {
    return AttributeTexts(root.Named(name).attributes);
  };
  // A title set on the occurrence replaces the inherited one, so "Finish" appears once, and "Lot"
  // still comes through.
  EXPECT_THAT(textsOf("first"), ElementsAre("Finish=own", "Lot=3"));
  EXPECT_THAT(textsOf("second"), ElementsAre("Finish=inherited", "Lot=3"));
  EXPECT_THAT(textsOf("partless"), ElementsAre("Source=e"));
  EXPECT_THAT(AttributeTexts(root.Named("second").Part().attributes),
              ElementsAre("Author=f", "Part=p"));
}

TEST_F(HostAttributes, AnItemHasItsOwnMaterialAndNotThatOfTheNextOccurrence) {
  PolyBrepModel& item = AddTriangle();
  item.persistentId = 5;
  item.attributes = {TextAttribute("Grade", "A")};
  item.materialName = "steel";
  Part& part = AddPart({item});
  Occurrence& next = AddOccurrence("next", part);
  // The part is shared with a second occurrence of another material, so a material kept from the
  // wrong owner would show up as "rubber" on the item.
  next.materialName = "rubber";

  const TreeAssembly node = Convert({AddOccurrence("first", part), next}).Named("first");
  EXPECT_THAT(AttributeTexts(node.Part().items.at(0).attributes),
              ElementsAre("persistentId=5", "Grade=A", "Material=steel"));
  // The reference to the item repeats its id, but neither its attributes nor its material.
  EXPECT_THAT(AttributeTexts(node.references.at(0).attributes), ElementsAre("persistentId=5"));
}

TEST_F(HostAttributes, AnIfcEntityTakesTheGlobalIdFromTheAttributeNamedAfterItsType) {
  // The decoy comes first and has an entry of the right title, so a search that ignores the
  // attribute's title would return "other".
  const Attribute other{"Properties", {{"GlobalId", Text("other")}}};
  // The integer entry is passed over because the id must be text. The next entry matches although
  // its title has a word in front, and it wins over the later exact match.
  const Attribute own{"Wall",
                      {{"GlobalId", 1}, {"Own GlobalId", Text("g")}, {"GlobalId", Text("later")}}};
  const Attribute type{"Header", {{"TYPE", Text("Wall")}}};
  const auto identityWith = [&](std::vector<Attribute> attributes) {
    const TreeAssembly node = NodeWith(std::move(attributes));
    return node.entityType.value_or("none") + ":" + node.globalId;
  };

  EXPECT_EQ(identityWith({other, own, type}), "none:");
  settings.ifc = true;
  EXPECT_EQ(identityWith({other, own, type}), "Wall:g");
  // A type without an attribute of that name gives no identity at all: the entity type stays unset
  // too.
  EXPECT_EQ(identityWith({other, type}), "none:");
}

}  // namespace
}  // namespace ZR
