/*
 * Builds small node trees by hand and checks the ids they hand out, the calls they refuse and the
 * nodes that occurrences share; a last test maps host units. Each tree test starts with
 * CreateRoot, whose id 0 serves as parent for later additions, and reads nodes back through Find.
 */
#include "convert/structure/tree/model_tree.h"

#include <gmock/gmock.h>

namespace ZR {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(ModelTree, NumbersNodesOfAllClassesInCallOrder) {
  ModelTree tree;
  const NodeId root = tree.CreateRoot();
  EXPECT_EQ(root, 0);
  // The three instances take ids 1 to 3 before their geometry takes 4. Likewise an outline takes 5
  // before its view takes 6, while a view without one uses a single id.
  EXPECT_EQ(tree.AddInstances(root, "", std::vector<InstanceEntry>(3), true, {}), 4);
  EXPECT_THAT(tree.Find<GeometryNode>(4)->instances, ElementsAre(1, 2, 3));
  EXPECT_EQ(tree.AddView(root, "", {}, ViewOutline{}), 6);
  EXPECT_EQ(tree.Find<ViewNode>(6)->outline, 5);
  EXPECT_EQ(tree.AddView(root, "", {}), 7);
}

TEST(ModelTree, RefusesAMissingNodeOrOneOfAnotherClassAndTakesNoId) {
  ModelTree tree;
  const NodeId root = tree.CreateRoot();
  const NodeId part = tree.CreatePartNode();
  const NodeId reference = tree.AddItemReference(root);

  // Part has id 1 and reference id 2, so 3 names no node yet. AddAssembly after the loop still
  // gets 3, which shows that no refused call used up an id.
  for (const NodeId wrong : {part, reference, NodeId{3}, kNoNode}) {
    EXPECT_EQ(tree.AddAssembly(wrong), kNoNode);
    EXPECT_EQ(tree.AddItemReference(wrong), kNoNode);
    EXPECT_EQ(tree.AddInstances(wrong, "", std::vector<InstanceEntry>(1), true, {}), kNoNode);
    EXPECT_EQ(tree.AddView(wrong, "", {}, ViewOutline{}), kNoNode);
    EXPECT_FALSE(tree.SetUnitScale(wrong, 1));
    EXPECT_FALSE(tree.AddFaceAttribute(wrong, 0, {}));
    EXPECT_FALSE(tree.AddEdgeDescriptor(wrong, 0, LineDescriptor{}));
    EXPECT_FALSE(tree.SetViewDefaultFlag(wrong, true));
  }
  EXPECT_EQ(tree.AddItem(root, ItemKind::Brep), kNoNode);
  EXPECT_FALSE(tree.SetReferenceTarget(root, 0));
  EXPECT_FALSE(tree.SetName(3, "nobody"));
  EXPECT_EQ(tree.AddAssembly(root), 3);
}

TEST(ModelTree, OccurrencesOfOnePartOrFileShareANode) {
  ModelTree tree;
  const NodeId root = tree.CreateRoot();
  const auto sharedNodeAfter = [&](auto link) {
    const NodeId occurrence = tree.AddAssembly(root);
    EXPECT_TRUE(link(occurrence));
    // Hands back a pointer, so equality below means the very same node; nodes must keep their
    // address while later occurrences are added.
    return tree.Find<AssemblyNode>(tree.Find<AssemblyNode>(occurrence)->sharedNode);
  };
  const auto ofPart = [&](NodeId part) {
    return sharedNodeAfter([&](NodeId occurrence) { return tree.SetPart(occurrence, part); });
  };
  const auto ofFile = [&](const char* name) {
    return sharedNodeAfter([&](NodeId node) { return tree.SetPartFileName(node, name); });
  };

  const NodeId part = tree.CreatePartNode();
  EXPECT_EQ(ofPart(part), ofPart(part));
  EXPECT_NE(ofPart(part), ofPart(tree.CreatePartNode()));
  EXPECT_EQ(ofFile("gear"), ofFile("gear"));
  EXPECT_EQ(ofFile("shaft")->contents->partFileName, "shaft");

  tree.SetSecondName(part, "gear.prt");
  EXPECT_EQ(tree.Find(part)->details->secondName, "gear.prt");
  EXPECT_EQ(ofPart(part)->details->secondName, "gear.prt");
}

TEST(ModelTree, ListsEachEntityTypeOnceInOrderOfFirstUse) {
  ModelTree tree;
  const NodeId root = tree.CreateRoot();
  tree.SetEntityType(root, "Wall");
  // The call fails for want of a node, yet Door is still listed and takes index 1.
  EXPECT_FALSE(tree.SetEntityType(kNoNode, "Door"));
  tree.SetEntityType(root, "Wall");
  EXPECT_THAT(tree.EntityTypes(), ElementsAre(Pair("Door", 1), Pair("Wall", 0)));
  EXPECT_EQ(tree.Find(root)->details->entityTypeIndex, 0);
}

TEST(MapHostUnit, ConvertsToTheBaseUnitOfItsKind) {
  EXPECT_EQ(MapHostUnit(8, 2, 7), (UnitFactor{UnitKind{1}, 2, 0.3048}));
  EXPECT_EQ(MapHostUnit(29, -2, 7), (UnitFactor{UnitKind{3}, -2, 7}));
  // The second argument can change too: 1 becomes 3 here. The third, 7, comes back for 29, 36 and
  // 37 but is replaced for 8, 9 and 12.
  EXPECT_EQ(MapHostUnit(9, 1, 7), (UnitFactor{UnitKind{1}, 3, 0.003785}));
  EXPECT_EQ(MapHostUnit(12, -2, 7), (UnitFactor{UnitKind{22}, -2, -2}));
  EXPECT_EQ(MapHostUnit(36, 1, 7), (UnitFactor{UnitKind{20}, 1, 7}));
  EXPECT_EQ(MapHostUnit(37, 4, 7), (UnitFactor{UnitKind{0}, 4, 7}));
}

}  // namespace
}  // namespace ZR
