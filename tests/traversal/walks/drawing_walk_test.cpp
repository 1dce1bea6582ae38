/*
 * Checks the order in which a drawing is walked, how its entities are grouped and styled, and when
 * they are reported at all. The tests build sheets from blocks, views and strokes, walk them, and
 * compare the recorder's trace, where brackets show nesting. The enter callback adds what the
 * trace leaves out, such as background flags, group layers and resolved colours.
 */
#include "traversal/walks/drawing_walk.h"

#include "support/host/walk_test.h"
#include "traversal/visitors/tessellation_visitor.h"
#include "traversal/walks/drawing_blocks.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using testing::ElementsAre;

using DrawingWalkTest = WalkTest;

// Makes a named drawing entity from one line of two points. Without graphics it has neither style
// nor layer of its own.
Entity AddStroke(const char* name, std::optional<Graphics> graphics = {}) {
  return Called(name, AddDrawingEntity(MarkupWriter().Polyline({{}, {1, 0, 0}}), graphics));
}

DrawingSheet& AddSheet(std::vector<Entity> blocks) {
  auto& sheet = Add<DrawingSheet>();
  sheet.blocks = std::move(blocks);
  return sheet;
}

TEST_F(DrawingWalkTest, WalksBackgroundsBlocksAndViews) {
  // The operator has no event of its own. Its wire, operand and label appear directly inside the
  // frame, ahead of the frame's own markup.
  auto& blockOperator = Add<DrawingOperator>();
  blockOperator.tessellation = AddTess3DWire({});
  blockOperator.subEntities = {Called("operand", AddDrawingBlock({}))};
  blockOperator.markups = {Add<Markup>("label")};
  auto& frame = Called("frame", AddDrawingBlock({}));
  frame.subBlocks = {Called("logo", AddDrawingBlock({AddStroke("s")})), blockOperator};
  frame.markups = {Add<Markup>("title")};
  auto& view = Add<DrawingView>();
  view.backgroundBlock = Called("grid", AddDrawingBlock({}));
  view.blocks = {Called("front", AddDrawingBlock({}))};
  auto& sheet = AddSheet({Called("notes", AddDrawingBlock({}))});
  sheet.backgroundBlock = frame;
  sheet.views = {view};

  std::vector<std::string> backgrounds;
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder& holder) {
    if (kind != VisitKind::DrawingBlockBasic && kind != VisitKind::DrawingBlockGroup) return;
    // The kinds are checked first because the cast is valid only for holders of blocks.
    if (static_cast<const DrawingBlockBasicHolder&>(holder).isBackground) {
      backgrounds.push_back(NameOf(holder.GetEntity()));
    }
  };
  ASSERT_EQ(WalkSheet(sheet), Status::Ok);

  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence(PartDefinition(DrawingModel(DrawingSheet("
            "DrawingBlockBasic:frame("
            "DrawingBlockBasic:logo(DrawingBlockGroup:logo(DrawingBlockEntity:s(TessMarkup))) "
            "Tess3DWire DrawingBlockBasic:operand Markup:label Markup:title) "
            "DrawingBlockBasic:notes "
            "DrawingView(DrawingBlockBasic:grid DrawingBlockBasic:front))))))");
  // "logo" is listed twice, as a block and as the group inside it, and has the flag from the frame
  // around it. The operand is also below the frame, but through the operator, and is not flagged.
  EXPECT_THAT(backgrounds, ElementsAre("frame", "logo", "logo", "grid"));
}

TEST_F(DrawingWalkTest, GroupsRunsOfEntitiesAndStylesEachOnItsOwn) {
  const uint32_t red = AddColourStyle(1, 0, 0);
  const uint32_t green = AddColourStyle(0, 1, 0);
  // Only a change of layer starts a new group. "a" and "b" share one despite their colours, and
  // "d" returns to layer 5 but does not rejoin them, because "c" lies between.
  const Entity block = AddDrawingBlock(
      {AddStroke("a", Graphics{red, 5}), AddStroke("b", Graphics{green, 5}),
       AddStroke("c", Graphics{red, 0}), AddStroke("d", Graphics{green, 5}), AddStroke("e")});
  std::vector<uint32_t> indices;
  std::string colours;
  // This narrows the trace, but the callback still checks the kind before it acts.
  recorder.kinds = {VisitKind::DrawingBlockGroup, VisitKind::DrawingBlockEntity};
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder& holder) {
    if (kind == VisitKind::DrawingBlockGroup)
      indices.push_back(GetGraphicsIndex(holder.GetEntity()));
    if (kind != VisitKind::DrawingBlockEntity) return;
    const CascadedAttributes* style = nullptr;
    // Each entity is asked for its style while it is current, which shows that members of one
    // group are styled separately.
    container.Find<CascadedAttributeVisitor>()->ResolveAttributes(style, {}, false);
    const Vec3d colour = style->GetColor();
    colours += colour.x == 1 ? 'r' : colour.y == 1 ? 'g' : '-';
  };
  ASSERT_EQ(WalkSheet(AddSheet({block})), Status::Ok);

  EXPECT_EQ(recorder.trace,
            "DrawingBlockGroup(DrawingBlockEntity:a DrawingBlockEntity:b) "
            "DrawingBlockGroup(DrawingBlockEntity:c) DrawingBlockGroup(DrawingBlockEntity:d) "
            "DrawingBlockGroup(DrawingBlockEntity:e)");
  EXPECT_THAT(indices, ElementsAre(5, 0, 5, kNoLayer));
  // "e" has no graphics and must not keep the green of "d", hence the dash.
  EXPECT_EQ(colours, "rgrg-");
  // Four groups and five entities make nine.
  EXPECT_EQ(createdBlocks.Size(), 9U);
}

TEST_F(DrawingWalkTest, EntitiesAreReportedOnlyWithAListAndCascadedAttributes) {
  const Entity sheet = AddSheet({AddDrawingBlock({AddStroke("a")})});
  {
    RecordedWalk unlisted(0);
    unlisted.container.SetCreatedBlocks(nullptr);
    ASSERT_EQ(unlisted.WalkSheet(sheet), Status::Ok);
    EXPECT_THAT(unlisted.recorder.trace, testing::HasSubstr("(DrawingBlockGroup)"));
    // The ledger has to be empty while this walk still exists, so nothing may be left for its
    // destructor to release.
    EXPECT_THAT(Ledger(), testing::IsEmpty());
  }
  RecordedWalk unstyled(0);
  ASSERT_EQ(unstyled.WalkSheet(sheet), Status::Ok);
  EXPECT_THAT(unstyled.recorder.trace, testing::HasSubstr("(DrawingBlockGroup)"));
  // The list holds the group and its stroke, although the trace shows only the group.
  EXPECT_EQ(unstyled.createdBlocks.Size(), 2U);
}

TEST_F(DrawingWalkTest, RestartsTheDepthOffsetInEachViewAndEndsARingOfBlocks) {
  struct Marker : TessellationVisitor {
    // The marker writes into the recorder's own trace, so a reset appears at its exact place among
    // the events.
    Marker(VisitorContainer& owner, std::string& text) : TessellationVisitor(owner), trace(text) {}
    void ResetDepthOffset() override { trace += "reset"; }
    std::string& trace;
  };
  container.AddVisitor(std::make_unique<Marker>(container, recorder.trace));
  auto& block = AddDrawingBlock({});
  // The block contains itself. The walk must enter it once, skip the inner repeat and still return
  // Ok.
  block.subBlocks = {block};
  auto& view = Add<DrawingView>();
  view.backgroundBlock = block;
  auto& sheet = AddSheet({});
  sheet.views = {view, Add<DrawingView>()};

  recorder.kinds = {VisitKind::DrawingView, VisitKind::DrawingBlockBasic};
  ASSERT_EQ(WalkSheet(sheet), Status::Ok);
  // The reset comes before the background block, and the second view gets one even though it is
  // empty.
  EXPECT_EQ(recorder.trace, "DrawingView(reset DrawingBlockBasic) DrawingView(reset)");
}

}  // namespace
}  // namespace ZR::Testing
