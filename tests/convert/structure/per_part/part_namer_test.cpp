#include "convert/structure/per_part/part_namer.h"

#include <gmock/gmock.h>

#include "standin/standin.h"
#include "support/host/host_test.h"
#include "support/recording_logger.h"

namespace ZR {
namespace {

using namespace StandIn;
using testing::ElementsAre;

class PartNamerTest : public Testing::HostTest {
 protected:
  // The end of a prototype chain, with a part of its own.
  static Occurrence& AddFile(const std::string& path) {
    // A new part is made per call, so two calls with one path stand for two parts of the same
    // file.
    Occurrence& file = AddOccurrence("file", AddPart({}));
    file.filePath = path;
    return file;
  }

  static Occurrence& AddUse(Entity prototype) {
    Occurrence& use = AddOccurrence("use");
    use.prototype = prototype;
    return use;
  }

  Testing::RecordingLogger logger_;
  PartNamer namer_{"/out/parts", &logger_};
};

TEST_F(PartNamerTest, ComposesThePathWithTheFirstDecorationThatApplies) {
  // One namer takes the rows in turn, so moving a row can change the numbers. A configuration wins
  // over a link path, and a link path over a generic name. The count goes on when the generic
  // changes from G to H, giving 1 and then 2.
  const struct {
    PartNamer::Origin origin;
    const char* name;
  } cases[] = {
      {{}, ""},
      {{.path = "/models/gear.prt"}, "..#models#gear.prt"},
      {{.path = "/models/old/../gear.prt"}, "..#models#gear.prt[MP.2]"},
      {{.path = "/out"}, "out"},
      {{.path = "/out/c:\\zahnräder<2>"}, "c##zahnräder(2)"},
      {{.path = "/out/a", .configuration = "../x", .linkPath = "/out/b"}, "a[CFG...#x]"},
      {{.path = "/out/a", .linkPath = "/out/top.asm.3", .generic = "G"}, "a[AF.top.1]"},
      {{.path = "/out/b", .linkPath = "/out/top.asm.4"}, "b[AF.top.2]"},
      {{.path = "/out/a", .generic = "G"}, "a[FT.G.1]"},
      {{.path = "/out/a", .generic = "H"}, "a[FT.H.2]"},
      {{.path = "/out/a"}, "a"},
  };
  for (const auto& [origin, name] : cases) EXPECT_EQ(namer_.ComposePartName(origin), name);
}

TEST_F(PartNamerTest, APartKeepsItsNameAndAnotherOfTheSameFileIsNumbered) {
  const Occurrence& file = AddFile("/out/gear");
  EXPECT_EQ(namer_.MakePartName(AddUse(file)), "gear");
  EXPECT_EQ(namer_.MakePartName(AddUse(AddUse(file))), "gear");
  EXPECT_EQ(namer_.MakePartName(AddFile("/out/gear")), "gear[MP.2]");

  Occurrence& external = AddFile("/out/pin");
  // The part moves to the data occurrence, so it can be reached only through externalData.
  external.externalData = AddOccurrence("data", std::exchange(external.part, {}));
  EXPECT_EQ(namer_.MakePartName(external), "pin");
  EXPECT_EQ(namer_.MakePartName(external), "pin");
}

TEST_F(PartNamerTest, PartsFromExternalDataDoNotShareTheNameOfACommonPrototype) {
  Occurrence& prototype = AddOccurrence("prototype");
  prototype.filePath = "/out/pin";
  for (const char* name : {"pin", "pin[MP.2]"}) {
    Occurrence& use = AddUse(prototype);
    use.externalData = AddOccurrence("data", AddPart({}));
    EXPECT_EQ(namer_.MakePartName(use), name);
  }
}

TEST_F(PartNamerTest, ReadsConfigurationsFamilyTablesAndHoldingAssemblies) {
  SetFileFormat("/out/bracket", FileFormat::WithConfigurations);
  Occurrence& configured = AddUse(AddFile("/out/bracket"));
  configured.configuration = "Default";
  EXPECT_EQ(namer_.MakePartName(configured), "bracket[CFG.Default]");

  SetFileFormat("/out/bolt", FileFormat::WithFamilyTables);
  // The family data sits between the outer use and the file, so it is found by following the
  // chain.
  const auto nameMember = [&](Text generic) {
    Occurrence& member = AddUse(AddFile("/out/bolt"));
    member.isFamilyMember = true;
    member.genericName = std::move(generic);
    return namer_.MakePartName(AddUse(member));
  };
  EXPECT_EQ(nameMember("BOLT<M8>"), "bolt[FT.BOLT.1]");
  EXPECT_EQ(nameMember({}), "bolt[FT.NoName.2]");

  Occurrence& holder = AddFile("/out/frame.asm");
  // The end of the chain gives the name, and the path met on the way gives the holding assembly.
  holder.prototype = AddFile("/out/plate");
  EXPECT_EQ(namer_.MakePartName(AddUse(holder)), "plate[AF.frame.1]");
}

TEST_F(PartNamerTest, NamesThatCannotServeGetARunningNumber) {
  const Occurrence& pathless = AddOccurrence("pathless", AddPart({}));
  EXPECT_EQ(namer_.MakePartName(pathless), "ShatteredPart_0");
  EXPECT_EQ(namer_.MakePartName(AddUse(pathless)), "ShatteredPart_0");
  EXPECT_EQ(namer_.MakePartName(AddFile("/")), "ShatteredPart_1");  // ".." as seen from "/out"

  const std::string longest(251, 'n');
  EXPECT_EQ(namer_.MakePartName(AddFile("/out/" + longest)), longest);
  const Occurrence& tooLong = AddFile("/out/%" + longest);
  // With the '%' the name has 252 characters, one more than still serves. The running number is
  // shared with the plain fallback names, so it goes on at 2.
  EXPECT_EQ(namer_.MakePartName(tooLong), "ShatteredPart_LN_2");
  EXPECT_EQ(namer_.MakePartName(tooLong), "ShatteredPart_LN_2");
  // The second request repeats the name without a second message.
  EXPECT_THAT(logger_.lines,
              ElementsAre("3 0 Shattered Part name too long, use ShatteredPart_LN_2 in place of %" +
                          longest));

  Occurrence& circular = AddOccurrence("circular");
  // The chain leads back to its start, so following it has to end without a path.
  circular.prototype = AddUse(circular);
  EXPECT_EQ(namer_.MakePartName(circular), "ShatteredPart_3");
}

}  // namespace
}  // namespace ZR
