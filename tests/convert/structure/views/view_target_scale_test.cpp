/*
 * Checks that the scale an occurrence has in the model is taken out of the target matrix that a
 * root view gives it. One file is walked twice with a shared table, and the second container also
 * has the built-in transformation visitor. Both walks have to be finished, in this order, before
 * the second visitor is asked to adjust matrices.
 */
#include "convert/structure/views/view_target_scale.h"

#include "standin/standin.h"
#include "support/host/host_test.h"
#include "traversal/walks/model_walk.h"

namespace ZR {
namespace {

using namespace StandIn;
using Walk = ViewTargetScaleVisitor::Walk;

using ViewTargetScaleTest = Testing::HostTest;

// The coordinate system is what makes a linked item count as moved, even one that shifts by
// nothing.
LinkedItem& AddMovedItem(Entity target) {
  LinkedItem& item = AddLinkedItem(target);
  item.coordinateSystem = AddCoordinateSystem(AddTranslation({}));
  return item;
}

MarkupView& AddView(std::vector<Entity> linkedItems) {
  MarkupView& view = Add<MarkupView>();
  view.linkedItems = std::move(linkedItems);
  return view;
}

TEST_F(ViewTargetScaleTest, DividesOutTheGlobalScaleOfWhatARootViewMoves) {
  const Entity scaled = AddPlacement({.scale = {1, 2, 4}});
  const Entity moved = AddOccurrence("moved", {}, scaled);
  const Entity onlyLinked = AddOccurrence("only linked", {}, scaled);
  // A scale of 0 cannot be divided out, so this target keeps its matrix.
  const Entity flat = AddOccurrence("flat", {}, AddPlacement({.scale = {1, 0, 1}}));
  const Entity item = AddBox();
  Occurrence& movedBelow = AddOccurrence("moved by a view below the root", {}, scaled);
  movedBelow.views = {AddView({AddMovedItem(movedBelow)})};
  Occurrence& root = AddAssembly("root", {moved, onlyLinked, flat, movedBelow},
                                 AddPlacement({.scale = {2, 2, 2}}));
  root.views = {AddView(
      {AddMovedItem(moved), AddLinkedItem(onlyLinked), AddMovedItem(flat), AddMovedItem(item)})};
  const ModelFileHolder file(AddModelFile({root}));

  TargetScaleTable table;
  VisitorContainer first;
  first.AddVisitor(std::make_unique<ViewTargetScaleVisitor>(Walk::First, first, table));
  ASSERT_EQ(WalkModelFile(file, first), Status::Ok);
  VisitorContainer second(BuiltInVisitor::kTransformation);
  const auto& visitor =
      second.AddVisitor(std::make_unique<ViewTargetScaleVisitor>(Walk::Second, second, table));
  ASSERT_EQ(WalkModelFile(file, second), Status::Ok);

  // The global scale of the moved occurrence is 2 * {1, 2, 4} = {2, 4, 8}. Dividing the three
  // groups of three by 2, 4 and 8 gives {1, 2, 3} each time, and the shift {8, 8, 8} becomes {4,
  // 2, 1}.
  constexpr Store::Matrix3x4 kTarget{2, 4, 6, 4, 8, 12, 8, 16, 24, 8, 8, 8};
  const auto apply = [&](Entity entity) {
    Store::Matrix3x4 matrix = kTarget;
    visitor.ApplyViewTargetScale(entity, matrix);
    return matrix;
  };
  EXPECT_EQ(apply(moved), (Store::Matrix3x4{1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 2, 1}));
  for (const Entity other : {onlyLinked, flat, item, Entity(movedBelow), Entity{}}) {
    EXPECT_EQ(apply(other), kTarget);
  }
}

}  // namespace
}  // namespace ZR
