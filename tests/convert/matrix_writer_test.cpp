/*
 * Checks which matrix the writer has put in the store's model when an entity is entered. The
 * fixture runs a walk in which a recorder, added after the writer, reads the writer's current key
 * on entry and looks it up in the model's tables. The tests build a small tree, walk it, and
 * compare the scale and move of the matrices found. Some replace the recorder's callback to open
 * and close markup blocks in the middle of the walk. What the writer still holds after the walk is
 * read as well.
 */
#include "convert/matrix_writer.h"

#include <map>

#include "store/model_impl.h"
#include "support/host/walk_test.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;

// The shrinking of a markup pinned to the screen, in a model of unit 1, and of a placed block.
constexpr double kScreenScale = 0.006153846153846154;
constexpr double kBlockScale = 1.0 / 300;

// The twelve numbers are three triples for turning and scaling and then the move, so a plain scale
// stands on the diagonal and the other six are zero.
auto IsScaledAndMoved(double scale, Vec3d to) {
  return testing::Pointwise(testing::DoubleEq(), Store::Matrix3x4{scale, 0, 0, 0, scale, 0, 0, 0,
                                                                  scale, to.x, to.y, to.z});
}

class MatrixWriterTest : public HostTest {
 protected:
  MatrixWriterTest() {
    // The key has to be read during the entry, since later entries change it. An entity with the
    // name of an earlier one replaces that one's matrix.
    recorder.onEnter = [this](VisitKind, const HostDataHolder& holder) {
      stored[NameOf(holder.GetEntity())] = Stored();
    };
  }

  Store::Matrix3x4 Stored() const { return model.Impl().Tables().GetMatrix(writer.GetMatrixKey()); }

  // Walks the part under an occurrence at (10, 0, 0), in a model whose unit is 2.
  void Walk(Entity part) {
    // The move of 10 tells a global matrix from a local one. The unit of 2 leaves the expected
    // matrices of geometry alone and halves those of a markup pinned to the screen.
    auto& occurrence = AddOccurrence("", part, AddTranslation({10, 0, 0}));
    occurrence.unit = 2;
    ASSERT_EQ(walk.Walk({occurrence}), Status::Ok);
  }

  static Entity AddRaised(const char* name, Item& item) {
    item.coordinateSystem = AddCoordinateSystem(AddTranslation({0, 0, 1}));
    return Called(name, item);
  }

  // The order of the members matters, as each is built from those above it: the model lies in the
  // folder, and both visitors need the walk's container. Destruction runs the other way, so the
  // model and the cache go before the folder.
  TempFolder folder;
  Store::Cache cache = Store::Cache::Create();
  Store::Model model = cache.CreateModel(folder / "model");
  RecordedWalk walk{0};
  VisitorContainer& container = walk.container;
  MatrixWriter& writer = container.AddVisitor(std::make_unique<MatrixWriter>(container, &model));
  EventRecorder& recorder = container.AddVisitor(std::make_unique<EventRecorder>(container));
  std::map<std::string, Store::Matrix3x4> stored;  // By the name of the entity.
};

TEST_F(MatrixWriterTest, StoresTheGlobalMatrixOfEachPieceOfGeometry) {
  auto& sheet = Add<DrawingSheet>();
  sheet.blocks = {AddRaised("block", AddDrawingBlock({}))};
  auto& part = AddPart({AddRaised("brep", AddBox()), Called("points", AddPointSet({})),
                        AddSet({AddRaised("mesh", AddTriangle())}),
                        Called("axes", AddCoordinateSystem(AddTranslation({0, 5, 0})))});
  part.drawingModels = {AddDrawingModel({sheet})};
  Walk(part);

  EXPECT_THAT(stored["brep"], IsScaledAndMoved(1, {10, 0, 1}));
  EXPECT_THAT(stored["points"], IsScaledAndMoved(1, {10, 0, 0}));
  EXPECT_THAT(stored["mesh"], IsScaledAndMoved(1, {10, 0, 1}));
  // A coordinate system met as geometry counts with its own move, so its 5 in y joins the
  // occurrence's 10 in x.
  EXPECT_THAT(stored["axes"], IsScaledAndMoved(1, {10, 5, 0}));
  EXPECT_THAT(stored["block"], IsScaledAndMoved(1, {10, 0, 1}));
}

TEST_F(MatrixWriterTest, StoresTheLocalMatrixInPerPartOutput) {
  struct PerPartTree : TreeVisitor {
    using TreeVisitor::TreeVisitor;
    bool HasPerPartOutput() const override { return true; }
  };
  // The tree joins after the writer was built, so the writer can't settle in its constructor which
  // matrix to store.
  container.AddVisitor(std::make_unique<PerPartTree>(container));
  Walk(AddPart({AddRaised("mesh", AddTriangle())}));

  EXPECT_THAT(stored["mesh"], IsScaledAndMoved(1, {0, 0, 1}));
  EXPECT_THAT(writer.GetMatrixInUse().CopyTo3x4(), IsScaledAndMoved(1, {0, 0, 1}));
  EXPECT_THAT(writer.GetGlobalMatrix().CopyTo3x4(), IsScaledAndMoved(1, {10, 0, 1}));
}

TEST_F(MatrixWriterTest, KeepsTheMatricesWithoutAModel) {
  writer.SetModel(nullptr);
  Walk(AddPart({AddRaised("wire", AddWire({}))}));

  // The recorder goes on looking up the key on entry, so without a model it must stay one that the
  // tables can answer.
  EXPECT_EQ(writer.GetMatrixKey(), Store::kIdentityMatrix);
  EXPECT_THAT(writer.GetGlobalMatrix().CopyTo3x4(), IsScaledAndMoved(1, {10, 0, 1}));
  EXPECT_THAT(writer.GetLocalMatrix().CopyTo3x4(), IsScaledAndMoved(1, {0, 0, 1}));
}

TEST_F(MatrixWriterTest, PinsAMarkupToTheScreen) {
  auto& pinned = Add<Markup>("pinned");
  pinned.screenPosition = Point2{1, 0.25};
  auto& part = AddPart({});
  part.annotations = {AddAnnotation(pinned), AddAnnotation(Add<Markup>("free"))};
  Walk(part);

  // The expected shift is 2v - 1, divided by the unit: 2 * 1 - 1 = 1 gives 0.5, and 2 * 0.25 - 1 =
  // -0.5 gives -0.25. The occurrence's move of 10 has no part in it, while the free markup keeps
  // that move.
  EXPECT_THAT(stored["pinned"], IsScaledAndMoved(kScreenScale / 2, {0.5, -0.25, 0}));
  EXPECT_THAT(stored["free"], IsScaledAndMoved(1, {10, 0, 0}));
}

TEST_F(MatrixWriterTest, AScreenMarkupInAModelWithoutAUnitIsNotTurnedRound) {
  auto& pinned = Add<Markup>("pinned");
  pinned.screenPosition = Point2{1, 0.25};
  auto& occurrence = AddOccurrence("", AddPart({}));
  occurrence.annotations = {AddAnnotation(pinned)};
  ModelFile& modelFile = AddModelFile({occurrence});
  // A missing unit counts as 1, so scale and shift are not divided and keep their signs.
  modelFile.unit.reset();
  ASSERT_EQ(WalkModelFile(ModelFileHolder(modelFile), container), Status::Ok);

  EXPECT_THAT(stored["pinned"], IsScaledAndMoved(kScreenScale, {1, -0.5, 0}));
}

// The mesh builder opens a block for each list of blocks that has a placed one, and closes the
// last one first; the tree takes the local matrix as the node's.
TEST_F(MatrixWriterTest, EachPlacedListOfADrawingBlockMovesAndScalesItOnce) {
  container.AddVisitor(std::make_unique<CascadedAttributeVisitor>(container));  // walks the lists
  std::vector<Store::Matrix3x4> locals, globals;
  // This replaces the fixture's callback, so stored stays empty here. The first End comes with no
  // block open and must change nothing; the second closes the first list's block, so that the next
  // starts again from the drawing block's matrix.
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder&) {
    if (kind != VisitKind::TessMarkup) return;
    writer.EndMarkupBlock();
    writer.BeginMarkupBlock({0, 0, 3}, false);
    locals.push_back(writer.GetLocalMatrix().CopyTo3x4());
    globals.push_back(Stored());
  };
  const auto addPlaced = []() -> Entity {
    return AddDrawingEntity(MarkupWriter()
                                .BeginMode(MarkupOp::FrameDraw, {0, 0, 3})
                                .Polyline({{0, 0, 0}, {1, 0, 0}})
                                .EndMode(MarkupOp::FrameDraw));
  };
  auto& sheet = Add<DrawingSheet>();
  sheet.blocks = {AddRaised("block", AddDrawingBlock({addPlaced(), addPlaced()}))};
  auto& part = AddPart({});
  part.drawingModels = {AddDrawingModel({sheet})};
  Walk(part);

  // Each also accepts an empty list, so the count has to be checked first.
  ASSERT_EQ(locals.size(), 2);
  // The group that the walk makes for the block's entities has no frame of its own.
  EXPECT_THAT(locals, testing::Each(IsScaledAndMoved(kBlockScale, {0, 0, 3})));
  // The move is not scaled with the block: z is 1 from the raised block plus 3 from the list.
  EXPECT_THAT(globals, testing::Each(IsScaledAndMoved(kBlockScale, {10, 0, 4})));
}

TEST_F(MatrixWriterTest, AMarkupBlockLastsUntilItsEndOrThatOfTheMarkup) {
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder&) {
    if (kind != VisitKind::Markup) return;
    writer.BeginMarkupBlock({1, 2, 3}, false);
    EXPECT_THAT(Stored(), IsScaledAndMoved(0.0033333333333333335, {11, 2, 3}));
    writer.EndMarkupBlock();
    EXPECT_THAT(Stored(), IsScaledAndMoved(1, {10, 0, 0}));
    // With true the block moves but does not scale. It is left open for the end of the markup to
    // close.
    writer.BeginMarkupBlock({0, 0, 4}, true);
  };
  auto& part = AddPart({});
  part.annotations = {AddAnnotation(Add<Markup>())};
  Walk(part);

  // If the block were still open, this would bring back (10, 0, 0), as the End in the callback
  // does. The markup's end has closed it already, so the late call leaves the key on the block's
  // matrix.
  writer.EndMarkupBlock();
  EXPECT_THAT(Stored(), IsScaledAndMoved(1, {10, 0, 4}));
}

}  // namespace
}  // namespace ZR::Testing
