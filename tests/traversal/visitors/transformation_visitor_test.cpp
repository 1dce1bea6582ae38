/*
 * Checks how placements multiply down the tree, for parts as well as drawings, and how a single
 * placement or location is read. The fixture copies the visitor's global and local matrix on
 * entering each entity and files them by name, so the tests compare plain numbers after the walk.
 * A matrix is twelve numbers in columns: three axes, then the origin.
 */
#include "traversal/visitors/transformation_visitor.h"

#include <map>
#include <numbers>

#include "support/host/walk_test.h"
#include "traversal/walks/occurrences.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using Columns = std::array<double, 12>;

auto IsMatrix(const Columns& columns) {
  return testing::Pointwise(testing::DoubleNear(1e-12), columns);
}

// Notes the matrices at each named entity.
class TransformationVisitorTest : public WalkTest {
 protected:
  TransformationVisitorTest() {
    recorder.onEnter = [this](VisitKind, const HostDataHolder& holder) {
      const TransformationHolder top = visitor.NewTopTransformation();
      // The matrix is copied out because the top of the stack changes as the walk goes on.
      // Entities without a name overwrite each other's entry.
      global[NameOf(holder.GetEntity())] = top.GetGlobalMatrix().CopyTo3x4();
      current[NameOf(holder.GetEntity())] = top.GetLocalMatrix().CopyTo3x4();
    };
  }

  TransformationVisitor& visitor = *container.Find<TransformationVisitor>();
  std::map<std::string, Columns> global;
  std::map<std::string, Columns> current;
};

TEST_F(TransformationVisitorTest, ComposesPlacementsAlsoAfterAFailedItem) {
  auto& failing = AddBox();
  failing.coordinateSystem = AddCoordinateSystem(AddTranslation({100, 0, 0}));
  // The box fails with its shift of 100 already applied. If that stayed on the stack, the items
  // after it would be displaced.
  FailFunction("KVXTopoBodyGet");
  auto& placed = Called("placed", AddTriangle());
  placed.coordinateSystem = AddCoordinateSystem(AddTranslation({0, 0, 3}));
  auto& axes = Called("axes", AddCoordinateSystem(AddTranslation({0, 1, 0})));
  // This item is a coordinate system that also has one. The two shifts add up to (0, 1, 3) before
  // the son's placement applies.
  axes.coordinateSystem = placed.coordinateSystem;
  const Entity part = AddPart({failing, placed, axes, Called("plain", AddTriangle())});

  const Matrix4 doubled = Matrix4::FromAxes({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 0, 0});
  auto& son = AddOccurrence("son", part, AddTransformation(doubled));
  son.unit = 25.4;
  const Entity quarterTurn = AddPlacement({{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
  ASSERT_EQ(Walk({AddAssembly("root", {son, AddOccurrence("sibling")}, quarterTurn)}), Status::Ok);

  // The shift (0, 0, 3) is doubled and moved to (1, 0, 6). The quarter turn maps (x, y, z) to (10
  // - y, x, z), which gives (10, 1, 6).
  EXPECT_THAT(global["placed"], IsMatrix({0, 2, 0, -2, 0, 0, 0, 0, 2, 10, 1, 6}));
  EXPECT_THAT(current["placed"], IsMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 3}));
  EXPECT_THAT(global["axes"], IsMatrix({0, 2, 0, -2, 0, 0, 0, 0, 2, 8, 1, 6}));
  EXPECT_THAT(global["plain"], IsMatrix({0, 2, 0, -2, 0, 0, 0, 0, 2, 10, 1, 0}));
  EXPECT_THAT(current["plain"], IsMatrix(Matrix4().CopyTo3x4()));
  // The sibling has only the root's turn, so the son's doubling was undone on leaving it.
  EXPECT_THAT(global["sibling"], IsMatrix({0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0}));
  // The unit is reported separately and does not scale the matrices above.
  EXPECT_EQ(visitor.GetUnit(), 25.4);
}

TEST_F(TransformationVisitorTest, PlacesSheetsViewsAndBlocks) {
  auto& block = Called("block", AddDrawingBlock({}));
  block.coordinateSystem = AddCoordinateSystem(AddTranslation({1, 0, 0}));
  auto& view = Add<DrawingView>("view");
  view.origin = {1, 2};
  view.position = {10, 20};
  view.angle = std::numbers::pi / 2;
  view.scale = 3;
  view.blocks = {block};
  auto& sheet = Add<DrawingSheet>("sheet");
  sheet.scale = 2;
  sheet.referencePoint = {5, 6};
  sheet.views = {view};
  ASSERT_EQ(WalkSheet(sheet), Status::Ok);

  // The reference point is scaled along with the sheet: 2 * (5, 6) = (10, 12). The z axis keeps
  // its length.
  EXPECT_THAT(global["sheet"], IsMatrix({2, 0, 0, 0, 2, 0, 0, 0, 1, 10, 12, 0}));
  // The view's origin is scaled but not turned: (10, 20) + 3 * (1, 2) = (13, 26). The sheet then
  // makes it 2 * (13, 26) + (10, 12) = (36, 64).
  EXPECT_THAT(global["view"], IsMatrix({0, 6, 0, -6, 0, 0, 0, 0, 3, 36, 64, 0}));
  // For a view the local matrix already includes the sheet, unlike that of the block below, which
  // is just its own shift.
  EXPECT_EQ(current["view"], global["view"]);
  EXPECT_THAT(global["block"], IsMatrix({0, 6, 0, -6, 0, 0, 0, 0, 3, 36, 70, 0}));
  EXPECT_THAT(current["block"], IsMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST_F(TransformationVisitorTest, ReadsMirroredAndScaledFrames) {
  const Entity frame = AddPlacement({.origin = {7, 8, 9}, .scale = {2, 3, 4}, .mirrored = true});
  // Mirroring turns the third axis round, so its scale of 4 appears as -4.
  EXPECT_THAT(HostTransformationToMatrix(frame).CopyTo3x4(),
              IsMatrix({2, 0, 0, 0, 3, 0, 0, 0, -4, 7, 8, 9}));

  // The angles are arbitrary; they make the fallback differ from the identity, so returning a
  // default matrix would be noticed.
  const Matrix4 fallback = Matrix4::FromRotationAngles(1, 2, 3);
  EXPECT_EQ(HostTransformationToMatrix(AddPart({}), fallback), fallback);
}

TEST_F(TransformationVisitorTest, TheLocationIsThatOfExternalDataThenOwnThenPrototype) {
  auto& deep = AddOccurrence("", {}, AddTranslation({}));
  // The external occurrence has no location itself, so the search must go on to its prototype.
  auto& external = AddOccurrence("");
  external.prototype = deep;
  auto& prototype = AddOccurrence("", {}, AddTranslation({}));
  auto& occurrence = AddOccurrence("", {}, AddTranslation({}));
  occurrence.externalData = external;
  occurrence.prototype = prototype;

  const auto find = [&] {
    Entity location;
    EXPECT_EQ(FindOccurrenceLocation(*ProductOccurrenceHolder(occurrence), location), Status::Ok);
    return location;
  };
  // Each round expects the best source left and then clears it, so the next find has to fall
  // through to the following one. All translations are equal, and only their entities tell them
  // apart.
  for (Occurrence* source : {&deep, &occurrence, &prototype}) {
    EXPECT_EQ(find(), source->location);
    source->location = {};
  }
  // Finding no location is not an error: the status stays Ok and the entity is null.
  EXPECT_FALSE(find());
}

}  // namespace
}  // namespace ZR::Testing
