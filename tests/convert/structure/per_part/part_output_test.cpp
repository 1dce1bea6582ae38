#include <gmock/gmock.h>

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/per_part/part_namer.h"
#include "convert/structure/writer/model_tree_writer.h"
#include "standin/standin.h"
#include "support/faulty_file_system.h"
#include "support/host/host_test.h"
#include "support/recording_logger.h"
#include "support/stream_reader.h"
#include "support/temp_folder.h"
#include "support/tree_reader.h"
#include "traversal/created_block_list.h"
#include "traversal/walks/model_walk.h"
#include "zr/store/cache.h"
#include "zr/store/exception.h"
#include "zr/store/file_system.h"

namespace ZR {
namespace {

using namespace StandIn;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using Testing::Streamed::Point;

// A part's stream as a viewer finds it.
struct PartFile {
  // The tree is read out of the stream, so stream has to stay declared ahead of tree.
  explicit PartFile(const std::string& path)
      : stream(Testing::ReadStreamFile(path)), tree(Testing::ReadTree(stream.Content().keyedData)) {
    for (const auto& placed : stream.PlacedInstances()) triangles[placed.key] = placed.triangles;
  }

  size_t TrianglesOf(const Testing::TreeInstance& reference) const {
    // at() throws when the tree refers to an instance that the stream does not place, which fails
    // the test.
    return triangles.at(reference.instanceKey).size();
  }

  Testing::StreamReader stream;
  Testing::DecodedTree tree;
  std::map<uint32_t, std::vector<std::array<Point, 3>>> triangles;  // by instance
};

class PartOutputTest : public Testing::HostTest {
 protected:
  PartOutputTest() {
    sink_.logger = &logger_;
    // The base directory has to exist before a conversion, as a missing one makes Convert throw.
    // The zrs directory is left to the conversion.
    Store::FileSystem::Default().CreateDirectory(options_.baseDirectory);
  }

  Occurrence& AddFile(const std::string& name, Entity part) {
    Occurrence& file = AddOccurrence(name, part);
    // The base directory is "parts" in the same folder, so the name of the part comes out as the
    // bare file name.
    file.filePath = folder_ / name;
    return file;
  }

  static Occurrence& AddUse(Text name, Entity file, Vec3d position) {
    Occurrence& use = AddOccurrence(std::move(name), {}, AddTranslation(position));
    use.prototype = file;
    return use;
  }

  // A box that is used twice, and a triangle with a box in a set beside it.
  Entity AddTwoParts() {
    const Entity gear = AddFile("gear", AddPart({AddBox()}));
    const Entity plate = AddFile("plate", AddPart({AddTriangle(), AddSet({AddBox()})}));
    return AddAssembly("root",
                       {AddUse("first gear", gear, {10, 0, 0}), AddUse("plate", plate, {20, 0, 0}),
                        AddUse("second gear", gear, {30, 0, 0})});
  }

  // Both passes share one walk, the writer ahead of the builder.
  void Convert(Entity root) {
    // These locals are declared ahead of the container, so they outlive the visitors that refer to
    // them. A new namer per call also restarts the numbering, which lets a second conversion give
    // the same names.
    PartNamer namer(options_.baseDirectory, &logger_);
    ModelTree tree;
    CreatedBlockList blocks;
    VisitorContainer container;
    container.SetWalkSharedPartsAgain(true);
    container.SetCreatedBlocks(&blocks);
    container.AddVisitor(std::make_unique<MatrixWriter>(container));
    container.AddVisitor(std::make_unique<MaterialResolver>(&sink_, container, true));
    container.AddVisitor(
        std::make_unique<MeshBuilder>(container, MeshBuilderOptions{.computeProperties = true}));
    auto& writer = container.AddVisitor(
        std::make_unique<ModelTreeWriter>(container, tree, logger_, TreeWriterSettings{}, &namer));
    // The container owns the builder, and the writer gets a plain pointer to it.
    writer.SetInstanceTreeBuilder(&container.AddVisitor(std::make_unique<InstanceTreeBuilder>(
        sink_, container, true, &options_, "", nullptr, &namer)));
    // A failed ASSERT returns from Convert only, and the calling test goes on.
    ASSERT_EQ(WalkModelFile(ModelFileHolder(AddModelFile({root})), container), Status::Ok);
  }

  Testing::TempFolder folder_;
  Testing::RecordingLogger logger_;
  LoggerMessageSink sink_;
  Testing::FaultyFileSystem fileSystem_;
  // The cache is given pointers to the sink and the file system, and options_ points to the cache,
  // so these members have to keep their order.
  Store::Cache cache_ = Store::Cache::Create(&sink_, &fileSystem_);
  PerPartOptions options_{
      .cache = &cache_, .baseDirectory = folder_ / "parts", .zrsDirectory = folder_ / "zrs"};
};

TEST_F(PartOutputTest, EachPartGetsOneFileWithItsOwnTrianglesAndTree) {
  Convert(AddTwoParts());
  ASSERT_THAT(folder_.Names("zrs"), ElementsAre("gear.zrs", "plate.zrs"));
  EXPECT_THAT(folder_.Names("parts"), ElementsAre("gear", "plate"));

  const PartFile gear(folder_ / "zrs/gear.zrs");
  // Two uses of the gear leave a single placed instance in its file.
  ASSERT_EQ(gear.triangles.size(), 1);
  ASSERT_EQ(gear.tree.root.references.size(), 1);
  // A box has six faces of two triangles, which makes 12.
  EXPECT_EQ(gear.TrianglesOf(gear.tree.root.references[0]), 12);
  ASSERT_EQ(gear.tree.root.Part().items.size(), 1);
  EXPECT_NEAR(gear.tree.root.Part().items[0].physicalProperties.value().volume, 1, 1e-9);

  const PartFile plate(folder_ / "zrs/plate.zrs");
  const Testing::TreeAssembly& root = plate.tree.root;
  EXPECT_EQ(root.name, "plate");
  EXPECT_EQ(plate.triangles.size(), 2);
  ASSERT_EQ(root.references.size(), 1);
  // The triangle lies where its part has it, not where the assembly puts the part.
  EXPECT_THAT(
      plate.triangles.at(root.references[0].instanceKey),
      ElementsAre(testing::UnorderedElementsAre(Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0})));
  // The set became a child assembly, so the box hangs one level below the triangle.
  EXPECT_EQ(plate.TrianglesOf(root.children.at(0).references.at(0)), 12);
}

TEST_F(PartOutputTest, EdgesAreDrawnOnceAndMarkupsStayWithTheirPart) {
  Part& part = AddPart({AddBox()});
  part.annotations = {
      AddAnnotation(AddMarkup("note", MarkupWriter().Polyline({{1, 1, 1}, {2, 2, 2}})))};
  Convert(AddUse("use", AddFile("gear", part), {10, 0, 0}));

  const PartFile gear(folder_ / "zrs/gear.zrs");
  std::vector<std::array<Point, 2>> lines;
  for (const auto& placed : gear.stream.PlacedInstances()) {
    lines.insert(lines.end(), placed.lines.begin(), placed.lines.end());
  }
  // A box has 12 edges, and the polyline of two points adds one line. Edges drawn once for each
  // adjoining face would make 24.
  EXPECT_EQ(lines.size(), 12 + 1);
  // The points keep the part's own coordinates; the shift by 10 of the use is not added.
  EXPECT_THAT(lines, Contains(ElementsAre(Point{1, 1, 1}, Point{2, 2, 2})));
}

TEST_F(PartOutputTest, AViewThatIsConvertedAfterItsPartWasWrittenHarmsNothing) {
  // The part and its view share this annotation, so it can be reached in two ways.
  const Entity note = AddAnnotation(AddMarkup("note", MarkupWriter().Polyline({{}, {2, 2, 2}})));
  MarkupView& view = Add<MarkupView>();
  view.annotations = {note};
  view.displayParameters = AddDisplayParameters(Add<Camera>());
  Part& part = AddPart({AddBox()});
  part.annotations = {note};
  part.views = {view};
  Convert(AddFile("gear", part));

  const PartFile gear(folder_ / "zrs/gear.zrs");
  EXPECT_EQ(gear.TrianglesOf(gear.tree.root.references.at(0)), 12);
}

TEST_F(PartOutputTest, BundlesOfEitherLayoutReplaceTheDirectoriesAndReopen) {
  options_.zrsDirectory.clear();
  options_.writeZrz = true;
  // The second round finds the bundles of the first under the same names and has to replace them.
  options_.replace = true;
  for (const bool streamLayout : {false, true}) {
    SCOPED_TRACE(streamLayout);
    options_.streamLayout = streamLayout;
    Convert(AddTwoParts());
    ASSERT_THAT(folder_.Names("parts"), ElementsAre("gear.zrz", "plate.zrz"));

    const Testing::TempFolder scratch;
    // A second cache opens the bundle from disk, apart from the one that wrote it. It is declared
    // after the scratch folder and so is gone before its workspace is removed.
    Store::Cache cache = Store::Cache::Create();
    cache.SetWorkspaceDirectory(scratch.Root());
    cache.CreateModel(folder_ / "parts/gear.zrz", /*readOnly=*/true)
        .GenerateZrs(scratch / "gear.zrs");
    const PartFile gear(scratch / "gear.zrs");
    EXPECT_EQ(gear.TrianglesOf(gear.tree.root.references.at(0)), 12);
  }
}

TEST_F(PartOutputTest, ReplacingRemovesOnlyWhatBearsAPartsName) {
  options_.replace = true;
  Testing::WriteTextFile(folder_ / "keep", "");
  Testing::WriteTextFile(folder_ / "parts/gear/old", "");
  Occurrence& above = AddOccurrence("above", AddPart({AddTriangle()}));
  // Taken as a name, ".." below "parts" would be the temporary folder itself, and replacing it
  // would remove "keep" as well. The part gets a running number instead.
  above.filePath = Store::Path(folder_.Root()).ParentPath().ToUtf8();  // ".." from the folder
  Convert(AddAssembly("root", {above, AddFile("gear", AddPart({AddBox()}))}));

  EXPECT_THAT(folder_.Names(), ElementsAre("keep", "parts", "zrs"));
  EXPECT_THAT(folder_.Names("parts"), ElementsAre("ShatteredPart_0", "gear"));
  EXPECT_THAT(folder_.Names("parts/gear"), testing::Not(Contains("old")));
}

TEST_F(PartOutputTest, APartWithTwoNamesAndAPartWithDrawingsAreWholeInTheirFiles) {
  // Neither occurrence of this part has a path, and each gets a fallback number of its own, so the
  // part is written twice and has to be complete both times.
  Part& shared = AddPart({AddBox(), AddCoordinateSystem(AddTranslation({}))});
  Part& drawing = AddPart({AddTriangle()});
  drawing.drawingModels = {AddDrawingModel({})};
  Convert(AddAssembly("root", {AddOccurrence("a", shared), AddFile("drawing", drawing),
                               AddOccurrence("b", shared)}));

  for (const char* name : {"zrs/ShatteredPart_0.zrs", "zrs/ShatteredPart_1.zrs"}) {
    const PartFile file(folder_ / name);
    EXPECT_EQ(file.TrianglesOf(file.tree.root.references.at(0)), 12) << name;
    EXPECT_EQ(file.TrianglesOf(file.tree.root.references.at(1)), 60) << name;  // the triad
  }
  // The drawing model adds nothing to the instance of the triangle.
  const PartFile file(folder_ / "zrs/drawing.zrs");
  EXPECT_EQ(file.TrianglesOf(file.tree.root.references.at(0)), 1);
}

TEST_F(PartOutputTest, APartWhoseMeshesCannotBeReadBackFails) {
  // The fault lasts from the first matching read on, so reading again does not help. The exception
  // has to leave through the walk and Convert.
  fileSystem_.Inject({.operation = Testing::FileOperation::Read,
                      .fileName = "_stream_meshes.zrd",
                      .fromThenOn = true});
  EXPECT_THROW(Convert(AddTwoParts()), Store::Exception);
}

TEST_F(PartOutputTest, QuietDropsOnlyTheMessagesOfOpeningAndClosing) {
  sink_.enabled = true;
  const auto messagesWhen = [&](bool quiet, const char* name) {
    options_.quiet = quiet;
    // The logger gathers lines over several conversions, so the count has to start from none.
    logger_.lines.clear();
    Convert(AddFile(name, AddPart({AddBox()})));
    EXPECT_THAT(logger_.lines, Contains(HasSubstr("preparing stream took")));
    return logger_.lines.size();
  };
  // C++ leaves open which of the two arguments runs first. Each call sets quiet, clears the log
  // and uses a part name of its own, so either order serves.
  EXPECT_LT(messagesWhen(true, "a"), messagesWhen(false, "b"));

  options_.quiet = true;
  options_.baseDirectory = folder_ / "missing";
  EXPECT_THROW(Convert(AddTwoParts()), Store::Exception);
  // The sink has to be enabled afterwards even when a quiet conversion throws.
  EXPECT_TRUE(sink_.enabled);
}

}  // namespace
}  // namespace ZR
