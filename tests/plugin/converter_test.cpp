// The options that the driver leaves off, and the results that it does not show.

#include "plugin/converter.h"

#include <cstdlib>
#include <filesystem>

#include "sample/scenes/scenes.h"
#include "standin/standin.h"
#include "support/faulty_file_system.h"
#include "support/plugin/conversion_test.h"
#include "zr/store/cache.h"

namespace ZR::Testing {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::StartsWith;

// Fixture with one converter, bound to the host module and holding the sample cube. Tests call Run
// several times on that same converter, and one swaps in its own model first.
class ConverterTest : public ConversionTest {
 protected:
  ConverterTest() {
    converter.LoadHostSdk(logger, {plugin.hostModule, std::malloc, std::free});
    converter.SetModelFile(Sample::BuildCube());
  }

  // Converts to the model folder "work". Only that folder is cleared first, so a "work.zrz" beside
  // it stays in place for the next run, which the bundle tests rely on.
  ConversionResult Run(const ConversionOptions& options, std::string_view outputFile = {}) {
    std::filesystem::remove_all(folder / "work");
    return converter.ConvertToStore(folder / "work", outputFile, options, nullptr);
  }

  Converter converter;
};

TEST_F(ConverterTest, ABundleOfEitherLayoutReplacesWhatIsInItsWayAndStreamsAgain) {
  for (const bool streamLayout : {false, true}) {
    // The obstacle is a whole model folder, not a file, renamed to the bundle's name.
    Store::Cache::Create().CreateModel(folder / "in the way");
    // The second pass finds the bundle of the first here, and a folder can't be renamed onto a
    // regular file.
    std::filesystem::remove(folder / "work.zrz");
    std::filesystem::rename(folder / "in the way", folder / "work.zrz");
    ASSERT_TRUE(Run({.writeZrz = true, .zrzStreamLayout = streamLayout}).Succeeded());
    EXPECT_THAT(folder.Names(), ElementsAre("work", "work.zrz"));

    // The bundle is copied away alone, so the stream made from it can't draw on the "work" folder.
    const TempFolder elsewhere;
    std::filesystem::copy(folder / "work.zrz", elsewhere / "cube.zrz");
    Store::Cache cache = Store::Cache::Create();
    cache.CreateModel(elsewhere / "cube.zrz", /*readOnly=*/true)
        .GenerateZrs(elsewhere / "cube.zrs");
    EXPECT_EQ(Converted(ReadFile(elsewhere / "cube.zrs")).PlacedUnder("cube").triangles.size(),
              12u);
  }
}

TEST_F(ConverterTest, FailuresCarryTheirTexts) {
  EXPECT_THAT(Run({.addHostIds = true}).messages,
              ElementsAre(L"KVXAsmModelFileExportToPrcForHelper was not loaded from Tarvik",
                          L"Unable to load ModelFileExportToPrcForHelper from Tarvik"));

  const ConversionResult noWorkspace = Run({.workspace = folder / "absent"});
  EXPECT_EQ(noWorkspace.code, 0xFFFFFFFF);
  EXPECT_THAT(noWorkspace.messages,
              ElementsAre(StartsWith(L"Failed to write ZR: Workspace path must exist: ")));

  // The file gives the run something to delete, and the injected fault makes that deletion fail.
  // Run's own clearing goes through std::filesystem, so the fault doesn't touch it.
  FaultyFileSystem fileSystem;
  WriteTextFile(folder / "work.zrz", "stuck");
  fileSystem.Inject({.operation = FileOperation::Remove, .fileName = "work.zrz"});
  EXPECT_THAT(Run({.fileSystem = &fileSystem, .writeZrz = true}, output).messages,
              ElementsAre(StartsWith(L"Failed to delete conflicting zrz: ")));
  // The stream is there although the bundle failed.
  EXPECT_THAT(folder.Names(), Contains("model.zrs"));
}

TEST_F(ConverterTest, MessagesAreForwardedOnlyOnRequestAndAWorkspaceIsRemoved) {
  ASSERT_TRUE(Run({}).Succeeded());
  // This has to be checked before the forwarding run, as the logger keeps the lines of both.
  EXPECT_THAT(logger.lines, testing::Not(Contains(StartsWith("0 0 ZR: "))));
  ASSERT_TRUE(Run({.forwardMessages = true, .workspace = folder.Root()}).Succeeded());
  EXPECT_THAT(logger.lines, Contains("0 0 ZR: Created model directory: " + folder / "work"));
  // The workspace is the test's folder itself, so the exact list shows that the run left nothing
  // in it but the model.
  EXPECT_THAT(folder.Names(), ElementsAre("work"));
}

TEST_F(ConverterTest, TheFileFormatReachesTheTreeAndDecidesOnNormals) {
  const Entity modelFile = Sample::BuildCube();
  StandIn::Get<StandIn::Occurrence>(StandIn::Get<StandIn::ModelFile>(modelFile).occurrences[0])
      .filePath = "in/cube.x";
  EXPECT_TRUE(Convert(modelFile).placed.at(0).geometry->HasNormals());
  EXPECT_FALSE(ConvertWith(modelFile, {.normalsMode = 1}).placed.at(0).geometry->HasNormals());

  // The format turns the default round: without it the cube had normals, with it there are none.
  // An explicit normalsMode wins either way, 1 dropping them above and 0 bringing them back below.
  StandIn::SetFileFormat("in/cube.x", FileFormat{12});
  const Converted zrs = Convert(modelFile);
  EXPECT_EQ(zrs.tree.modelName, "cube.x");
  EXPECT_EQ(zrs.tree.fileInfo, 12u);
  EXPECT_FALSE(zrs.placed.at(0).geometry->HasNormals());
  EXPECT_TRUE(ConvertWith(modelFile, {.normalsMode = 0}).placed.at(0).geometry->HasNormals());
}

TEST_F(ConverterTest, StatisticsCountASharedPartUnderEachOccurrence) {
  using namespace StandIn;
  const Entity part = AddPart({AddBox(), AddCoordinateSystem(AddTranslation({}))});
  converter.SetModelFile(AddModelFile({AddOccurrence("a", part), AddOccurrence("b", part)}));
  const ModelStats& stats = converter.CountEntities();
  EXPECT_TRUE(stats.valid);
  EXPECT_EQ(stats.Count(VisitKind::ModelFile), 1u);
  EXPECT_EQ(stats.Count(VisitKind::PartDefinition), 2u);
  // Two occurrences times two items, the box and the coordinate system, give 4. The box's six
  // faces, also met twice, give 12.
  EXPECT_EQ(stats.Count(VisitKind::RepresentationItem), 4u);
  EXPECT_EQ(stats.Count(VisitKind::TessFace), 12u);
  // The coordinate systems count among the items above, but not under this kind.
  EXPECT_EQ(stats.Count(VisitKind::RiCoordinateSystem), 0u);
}

}  // namespace
}  // namespace ZR::Testing
