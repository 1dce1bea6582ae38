/*
 * Builds host entities in memory, converts them, and checks the resulting tree together with the
 * instances stored in the model. A test adds entities, sometimes changes settings, calls Convert
 * or ConvertFile, and walks the returned TreeAssembly by name or index. PlacementOf follows an
 * instance key from that tree into the model's tables to find where the instance lies. Many tests
 * reach one part or subassembly through several occurrences with different x offsets, so that an
 * instance taken from the wrong use shows up as a wrong placement.
 */
#include <gmock/gmock.h>

#include <set>

#include "store/model_impl.h"
#include "support/host/tree_writer_test.h"

namespace ZR {
namespace {

using namespace StandIn;
using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

// The first nine numbers are an identity rotation and the last three the translation, which is why
// tests read the x offset of a node from matrix[9] and y from matrix[10].
TreeMatrix Shift(double x, double y, double z) { return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}; }

// Gives back the same entity by reference, so that it can be named inside a larger expression and
// still be changed afterwards.
template <typename T>
T& Name(T& entity, const char* name) {
  entity.name = name;
  return entity;
}

// Keeps the order of the nodes, so matching the result with ElementsAre checks the order of
// siblings as well as their names.
std::vector<std::string> NamesOf(const auto& nodes) {
  std::vector<std::string> names;
  for (const auto& node : nodes) names.push_back(node.name);
  return names;
}

class ModelTreeWriterTest : public TreeWriterTest {
 protected:
  // Where the instance of a reference has been placed in the model.
  Store::Matrix3x4 PlacementOf(const TreeInstance& reference) {
    // Both the instance and its matrix are looked up in the model's tables, and the found instance
    // is dereferenced at once. The reference must therefore come from a conversion whose instances
    // the model still holds.
    const Store::ModelTables& tables = model.Impl().Tables();
    return tables.GetMatrix(tables.instances.Find({reference.instanceKey})->matrix);
  }

  // Two uses of a subassembly through their prototype, at x 10 and 20.
  static std::vector<Entity> AddUses(Entity subassembly) {
    std::vector<Entity> uses;
    for (const double x : {10.0, 20.0}) {
      // The use has no part or sons of its own; whatever appears below it in the tree was reached
      // through the prototype. The 10 and 20 keep the two uses apart in placement checks.
      Occurrence& use = AddOccurrence("use", {}, AddTranslation({x, 0, 0}));
      use.prototype = subassembly;
      uses.push_back(use);
    }
    return uses;
  }

  // Lists a markup twice, and has a view that shows it and frames it in a plane.
  static Entity AddNoteWithView(Occurrence& holder) {
    // The line runs from the origin to (1, 1, 0), so its middle is at 0.5 in x and y. CheckOwnNote
    // relies on that when it tests the frame, so the two must change together.
    const Entity note = AddMarkup("note", MarkupWriter().Polyline({{}, {1, 1, 0}}));
    // Two annotations lead to one markup. CheckOwnNote expects a single geometry with a single
    // instance, so the second listing must not place the note again.
    holder.annotations = {AddAnnotation(note), AddAnnotation(note)};
    MarkupView& view = Add<MarkupView>("view");
    view.annotations = {holder.annotations[0]};
    view.plane = AddPlane({});
    holder.views = {view};
    return note;
  }

  // The note has one instance under the use, placed there, and that use's view lists it and frames
  // it where it lies. Gives the instance's key.
  uint32_t CheckOwnNote(const TreeAssembly& holder, const TreeMatrix& placement) {
    EXPECT_EQ(holder.geometries.size(), 1);
    EXPECT_EQ(holder.views.size(), 1);
    // Leaves early with 0 instead of using ASSERT_EQ, which GoogleTest allows only in functions
    // that return void. The EXPECT lines above have already recorded the failure.
    if (holder.geometries.size() != 1 || holder.views.size() != 1) return 0;
    const TreeGeometry& note = holder.geometries[0];
    EXPECT_EQ(note.name, "note");
    EXPECT_EQ(note.instances.size(), 1);
    if (note.instances.size() != 1) return 0;
    EXPECT_EQ(PlacementOf(note.instances[0]), placement);
    const TreeView& view = holder.views[0];
    EXPECT_THAT(view.markupInstances, ElementsAre(note.instances[0].instanceKey));

    EXPECT_TRUE(view.outline);
    if (!view.outline) return note.instances[0].instanceKey;
    const Store::ModelTables& tables = model.Impl().Tables();
    // The frame is found through the instance's mesh, and the instance's matrix is not applied.
    // The vertices of the outline must already lie at the placement for the check below to hold.
    const Store::MeshKey outline = tables.instances.Find({view.outline->instanceKey})->mesh;
    const Box3f& frame = tables.meshes.Find(outline)->AsMesh()->box;
    // Only the centre of the frame is compared, so its margin around the note is free to change.
    // With a placement of (10, 3, 0) the centre must be at (10.5, 3.5).
    EXPECT_NEAR((frame.min.x + frame.max.x) / 2, placement[9] + 0.5, 1e-5);
    EXPECT_NEAR((frame.min.y + frame.max.y) / 2, placement[10] + 0.5, 1e-5);
    return note.instances[0].instanceKey;
  }
};

TEST_F(ModelTreeWriterTest, AnEmptyFileGivesARootWithItsNameAndUnit) {
  ModelFile& file = Name(AddModelFile({}), "nothing");
  file.unit = 25.4;
  const TreeAssembly root = ConvertFile(file).root;
  EXPECT_EQ(root.name, "nothing");
  EXPECT_EQ(root.unitScale, 25.4);
  EXPECT_THAT(root.children, IsEmpty());
}

TEST_F(ModelTreeWriterTest, AFileWithoutAUnitHasThatOfTheFirstOccurrenceWithOne) {
  Occurrence& first = AddOccurrence("first");
  Occurrence& second = AddOccurrence("second");
  ModelFile& file = AddModelFile({AddOccurrence("plain"), first, second});
  // The unit has to be cleared, because a unit on the file itself would leave no reason to look at
  // the occurrences.
  file.unit.reset();
  EXPECT_EQ(ConvertFile(file).root.unitScale, std::nullopt);
  // The occurrence "plain" comes first in the file but has no unit, so it is passed over. Of the
  // other two, 10 wins over 1000 by order and not by size.
  first.unit = 10;
  second.unit = 1000;
  EXPECT_EQ(ConvertFile(file).root.unitScale, 10);
}

TEST_F(ModelTreeWriterTest, OccurrencesShareTheirPartAndReferToTheirOwnInstances) {
  BrepModel& box = Name(AddBox(), "box");
  // Gives the box an offset of its own in z. With x from left or right and y from top, each level
  // of the path moves a different axis, so a missing matrix can be told from the result.
  box.coordinateSystem = AddCoordinateSystem(AddTranslation({0, 0, 3}));
  Part& part = AddPart({box, AddTriangle(), AddWire({{{0, 0, 0}, {1, 0, 0}}}),
                        AddCurveItem(AddLine({0, 0, 0}, {0, 1, 0})), AddPointSet({{1, 2, 3}})});
  Occurrence& top = AddAssembly("top",
                                {AddOccurrence("left", part, AddTranslation({1, 0, 0})),
                                 AddOccurrence("right", part, AddTranslation({2, 0, 0}))},
                                AddTranslation({0, 5, 0}));

  const TreeAssembly root = Convert({top});
  // Named also finds nodes deeper down: left is a son of top and not of the root.
  const TreeAssembly& left = root.Named("left");
  const TreeAssembly& right = root.Named("right");
  EXPECT_THAT(NamesOf(root.Named("top").children), ElementsAre("left", "right"));
  // The matrix of a node is relative to its parent, so the 5 in y from top does not appear here.
  // It does appear in PlacementOf below, which gives the position in the whole model.
  EXPECT_EQ(right.matrix, Shift(2, 0, 0));
  EXPECT_EQ(left.shared, right.shared);

  const std::vector<TreeItem>& items = left.Part().items;
  ASSERT_EQ(items.size(), 5);
  ASSERT_EQ(right.references.size(), 5);
  // The items exist once, in the shared part, and each occurrence has its own references to them.
  // The target of reference i must be the id of item i, so both lists keep the order of the part.
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, (std::array{1, 2, 3, 3, 4}[i]));
    EXPECT_EQ(right.references[i].target, items[i].id);
  }
  EXPECT_EQ(items[0].name, "box");
  EXPECT_EQ(right.references[0].name, "box");
  EXPECT_EQ(right.references[0].matrix, Shift(0, 0, 3));
  // The sum of the whole path: 1 in x from left, 5 in y from top and 3 in z from the coordinate
  // system of the box.
  EXPECT_EQ(PlacementOf(left.references.at(0)), Shift(1, 5, 3));
  EXPECT_EQ(PlacementOf(right.references[0]), Shift(2, 5, 3));
  // The three nodes are top, left and right. The single part counts as 2 because each occurrence
  // that uses it is counted.
  EXPECT_THAT(logger.lines,
              ElementsAre("0 0 Number of assembly nodes : 3", "0 0 Number of parts : 2"));

  // Without matrices the nodes and references carry the identity, even though right is shifted by
  // 2 and the box has a coordinate system.
  settings.matrices = false;
  const TreeAssembly bare = Convert({top});
  EXPECT_EQ(bare.Named("right").matrix, kTreeIdentity);
  EXPECT_EQ(bare.Named("right").references.at(0).matrix, kTreeIdentity);
}

TEST_F(ModelTreeWriterTest, SetsGetNodesUnderEachOccurrence) {
  ItemSet& inner = Name(AddSet({Name(AddTriangle(), "deep")}), "inner");
  ItemSet& outer = Name(AddSet({inner, Name(AddTriangle(), "member")}), "outer");
  outer.coordinateSystem = AddCoordinateSystem(AddTranslation({0, 7, 0}));
  Part& part = AddPart({outer, Name(AddTriangle(), "loose")});

  const TreeAssembly root = Convert({AddOccurrence("a", part, AddTranslation({1, 0, 0})),
                                     AddOccurrence("b", part, AddTranslation({2, 0, 0}))});
  for (const TreeAssembly& occurrence : root.children) {
    // The part lists the members of nested sets flat, in depth-first order and with no item for a
    // set itself. The nesting shows only in the nodes below the occurrence.
    EXPECT_THAT(NamesOf(occurrence.Part().items), ElementsAre("deep", "member", "loose"));
    // A member of a set is referred to from the node of that set, so the occurrence itself keeps
    // only the item outside the sets.
    EXPECT_THAT(NamesOf(occurrence.references), ElementsAre("loose"));
    const TreeAssembly& set = occurrence.Named("outer");
    EXPECT_EQ(set.matrix, Shift(0, 7, 0));
    EXPECT_THAT(NamesOf(set.references), ElementsAre("member"));
    // Inner has no coordinate system, so its member gets the 7 in y from outer and the x of the
    // occurrence, for example (2, 7, 0) under b.
    EXPECT_EQ(PlacementOf(set.Named("inner").references.at(0)), Shift(occurrence.matrix[9], 7, 0));
  }
}

TEST_F(ModelTreeWriterTest, ASetInARepeatedSubassemblyRefersOnlyToItsOwnInstances) {
  // One son is shared by all three assemblies and adds no offset, so a correct placement equals
  // the matrix of the assembly above it.
  const Entity son = AddOccurrence("son", AddPart({AddSet({AddTriangle(), AddTriangle()})}));
  std::vector<Entity> uses;
  for (const double x : {1, 2, 3})
    uses.push_back(AddAssembly({}, {son}, AddTranslation({x, 0, 0})));

  const TreeAssembly root = Convert(uses);
  ASSERT_EQ(root.children.size(), 3);
  for (const TreeAssembly& use : root.children) {
    const auto& references = use.children.at(0).children.at(0).references;
    // The two triangles are placed three times, which makes six instances; each set node may name
    // only the two placed through its own assembly.
    ASSERT_EQ(references.size(), 2);
    for (const TreeInstance& reference : references) EXPECT_EQ(PlacementOf(reference), use.matrix);
  }
}

// The markup of a block, too, is placed under each occurrence, and leaves no instance without a
// node.
TEST_F(ModelTreeWriterTest, AViewOfASharedDrawingRefersOnlyToItsOwnInstances) {
  DrawingView& view = Name(Add<DrawingView>(), "view");
  const Entity block =
      AddDrawingBlock({AddDrawingEntity(MarkupWriter().Polyline({{}, {1, 0, 0}}))});
  Get<DrawingBlock>(block).markups = {AddMarkup("note", MarkupWriter().Polyline({{}, {0, 1, 0}}))};
  view.blocks = {block};
  DrawingSheet& sheet = Add<DrawingSheet>();
  sheet.views = {view};
  Part& part = AddPart({});
  part.drawingModels = {AddDrawingModel({sheet})};

  const TreeAssembly root = Convert({AddOccurrence("a", part, AddTranslation({1, 0, 0})),
                                     AddOccurrence("b", part, AddTranslation({2, 0, 0}))});
  // Collects the instance keys that some node refers to. A key shared by both occurrences would be
  // stored once and make the set too small.
  std::set<uint32_t> named;
  for (const TreeAssembly& occurrence : root.children) {
    const TreeAssembly& viewNode = occurrence.Named("view");
    // The drawing entity becomes a reference of the view node, while the markup of the block
    // becomes a geometry with an instance.
    ASSERT_EQ(viewNode.references.size(), 1);
    EXPECT_EQ(PlacementOf(viewNode.references[0]), occurrence.matrix);
    named.insert(viewNode.references[0].instanceKey);
    ASSERT_EQ(viewNode.geometries.size(), 1);
    ASSERT_EQ(viewNode.geometries[0].instances.size(), 1);
    EXPECT_EQ(PlacementOf(viewNode.geometries[0].instances[0]), occurrence.matrix);
    named.insert(viewNode.geometries[0].instances[0].instanceKey);
  }
  // As many keys as instances means that none is left without a node. The 4 comes from two
  // occurrences with one curve and one note each.
  EXPECT_EQ(named.size(), model.Impl().Tables().instances.size());
  EXPECT_EQ(named.size(), 4);
}

TEST_F(ModelTreeWriterTest, ASetHasItsOwnVisibilityAndNotThatOfItsLastMember) {
  PolyBrepModel& gone = AddTriangle();
  // This triangle is added last to the set "shown", so its state would be the one left over if the
  // set took on the state of the member handled before it.
  gone.graphics = Graphics{.shown = false, .removed = true};
  ItemSet& hidden = Name(AddSet({}), "hidden");
  hidden.graphics = Graphics{.shown = false};
  const TreeAssembly root = Convert(
      {AddOccurrence("a", AddPart({hidden, Name(AddSet({AddTriangle(), gone}), "shown")}))});

  EXPECT_FALSE(root.Named("hidden").shown);
  EXPECT_TRUE(root.Named("shown").shown);
  EXPECT_FALSE(root.Named("shown").removed);
}

TEST_F(ModelTreeWriterTest, TellsTheHostWhichNodeStandsForWhichEntity) {
  const Entity member = AddTriangle();
  const Entity loose = AddTriangle();
  const Entity inner = AddSet({member});
  const Entity outer = AddSet({inner});
  const Entity leaf = AddOccurrence("leaf", AddPart({outer, loose}));
  const Entity middle = AddAssembly("middle", {leaf});
  const Entity top = AddAssembly("top", {middle});
  settings.prcWriteHelper = Add<Object>();

  const TreeAssembly root = Convert({top});
  const TreeAssembly& node = root.Named("leaf");
  const TreeAssembly& innerNode = node.children.at(0).children.at(0);
  // The middle field of an occurrence's record is the occurrence two levels up: leaf has top,
  // while top and middle have none. Both sets have leaf there, even inner, which lies in outer,
  // whereas member has its direct set inner.
  EXPECT_EQ(idRecords, (std::vector<IdRecord>{{top, {}, root.Named("top").id},
                                              {middle, {}, root.Named("middle").id},
                                              {leaf, top, node.id},
                                              {outer, leaf, node.children[0].id},
                                              {inner, leaf, innerNode.id},
                                              {member, inner, innerNode.references.at(0).id},
                                              {loose, leaf, node.references.at(0).id}}));
  // The id text of an occurrence ends in 0, while that of a reference joins the handle of the item
  // with the handle of the occurrence that holds it.
  EXPECT_EQ(node.prcId, fmt::format("{}/0", leaf.handle));
  EXPECT_EQ(node.references[0].prcId, fmt::format("{}/{}", loose.handle, leaf.handle));
}

TEST_F(ModelTreeWriterTest, KeepsVisibilityLayersAndConfigurations) {
  PolyBrepModel& item = AddTriangle();
  // Only the layer is set here. The item is not hidden itself, so a hidden reference to it can
  // only have the state from its occurrence.
  item.graphics = Graphics{.layer = 9};
  Occurrence& hidden = AddOccurrence("hidden", AddPart({item}));
  hidden.graphics = Graphics{.layer = 4, .shown = false};
  Layer& layer = Add<Layer>("bolts");
  layer.layer = 4;
  hidden.layers = {layer};
  Occurrence& removed = AddOccurrence("removed");
  removed.graphics = Graphics{.removed = true};
  removed.productFlags = ProductFlag::kConfiguration | ProductFlag::kDefault;
  Occurrence& suppressed = AddOccurrence("suppressed");
  suppressed.productFlags = ProductFlag::kSuppressed;

  const TreeAssembly top = Convert({AddAssembly("top", {hidden, suppressed, removed})}).children[0];
  // The suppressed occurrence gets no node at all, unlike the removed one, which stays in the tree
  // with its flag set.
  ASSERT_THAT(NamesOf(top.children), ElementsAre("hidden", "removed"));
  const auto state = [](const TreeNode& node) { return std::pair(node.shown, node.removed); };
  EXPECT_EQ(state(top), std::pair(true, false));
  EXPECT_EQ(state(top.children[0]), std::pair(false, false));
  EXPECT_EQ(state(top.children[1]), std::pair(true, true));
  EXPECT_EQ(top.children[1].type, 0x13);

  const TreeAssembly& node = top.children[0];
  EXPECT_FALSE(node.references.at(0).shown);
  EXPECT_EQ(node.cascadedValue, 4);
  // The item's own layer 9 takes precedence over the 4 of the occurrence around it, both on the
  // reference and on the item in the part.
  EXPECT_EQ(node.references[0].cascadedValue, 9);
  EXPECT_EQ(node.Part().items.at(0).cascadedValue, 9);
  EXPECT_THAT(node.layers, ElementsAre(TreeLayer{4, "bolts"}));
}

TEST_F(ModelTreeWriterTest, ANamelessOccurrenceIsNamedAfterItsExternalDataOrItsPrototype) {
  const auto nameless = [](Entity prototype, Entity externalData) -> Occurrence& {
    Occurrence& occurrence = AddOccurrence({});
    occurrence.prototype = prototype;
    occurrence.externalData = externalData;
    return occurrence;
  };
  Occurrence& prototype = AddOccurrence("prototype");
  prototype.filePath = "gear.prt";
  Occurrence& ring = nameless({}, {});
  // The two nameless occurrences are each other's prototype. The search for a name must notice the
  // ring and stop, and the node then has an empty name.
  ring.prototype = nameless(ring, {});

  // The first occurrence finds its name two prototypes away, as both the nearer prototype and the
  // external data are nameless. The second has a name on either side, and the external data wins.
  const TreeAssembly root = Convert({nameless(nameless(prototype, {}), nameless({}, {})),
                                     nameless(prototype, AddOccurrence("external")), ring});
  EXPECT_THAT(NamesOf(root.children), ElementsAre("prototype", "external", ""));
  // The file path is taken over along the same chain of prototypes as the name, and ends up as the
  // node's second name.
  EXPECT_EQ(tree.Find(root.children[0].id)->details->secondName, "gear.prt");
}

// Both uses reach the same sons through their prototype. Each gets the whole subtree, with the
// nested subassembly and the part that is used twice in it, and the instances placed through it.
TEST_F(ModelTreeWriterTest, EveryUseOfASharedSubassemblyHasItsOwnSubtree) {
  Part& part = AddPart({Name(AddTriangle(), "triangle")});
  const Entity left = AddOccurrence("left", part, AddTranslation({1, 0, 0}));
  const Entity right = AddOccurrence("right", part, AddTranslation({2, 0, 0}));
  const Entity triangle = part.items[0];
  const Entity deepTriangle = Name(AddTriangle(), "deep triangle");
  const Entity deep = AddOccurrence("deep", AddPart({deepTriangle}));
  const Entity nested = AddAssembly("nested", {deep}, AddTranslation({0, 3, 0}));
  const Entity subassembly = AddAssembly("subassembly", {left, right, nested});
  std::vector<Entity> uses;
  for (const auto& [name, x] : {std::pair{"first", 10.0}, std::pair{"second", 20.0}}) {
    Occurrence& use = AddOccurrence(name, {}, AddTranslation({x, 0, 0}));
    use.prototype = subassembly;
    uses.push_back(use);
  }

  const TreeAssembly root = Convert(uses);
  ASSERT_THAT(NamesOf(root.children), ElementsAre("first", "second"));
  // Siblings are recorded before anything below them, so the records of both uses come ahead of
  // those of their sons. The loop then appends the rest use by use, in the order expected from the
  // writer.
  std::vector<IdRecord> expected{{uses[0], {}, root.children[0].id},
                                 {uses[1], {}, root.children[1].id}};
  for (size_t index = 0; index < uses.size(); ++index) {
    const TreeAssembly& use = root.children[index];
    ASSERT_THAT(NamesOf(use.children), ElementsAre("left", "right", "nested"));
    const TreeAssembly& nestedNode = use.children[2];
    ASSERT_THAT(NamesOf(nestedNode.children), ElementsAre("deep"));
    const TreeAssembly& deepNode = nestedNode.children[0];
    EXPECT_EQ(deepNode.Part().items.at(0).name, "deep triangle");
    EXPECT_EQ(use.children[0].shared, use.children[1].shared);
    for (size_t son = 0; son < 3; ++son) {
      // For the first use this compares a son with itself; the comparison matters for the second,
      // whose subtree must match the first one's.
      EXPECT_EQ(DescribeUse(use.children[son]), DescribeUse(root.children[0].children[son]));
    }

    const double x = use.matrix[9];
    // For the first use the triangles must be at x 11 and 12 and the deep one at (10, 3, 0); for
    // the second at 21, 22 and (20, 3, 0).
    const std::array placed{std::pair{&use.children[0], Shift(x + 1, 0, 0)},
                            std::pair{&use.children[1], Shift(x + 2, 0, 0)},
                            std::pair{&deepNode, Shift(x, 3, 0)}};
    for (const auto& [node, placement] : placed) {
      ASSERT_EQ(node->references.size(), 1) << node->name;
      EXPECT_EQ(PlacementOf(node->references[0]), placement) << node->name;
    }
    // The entities are the same for both uses and only the node ids differ. Deep has the use as
    // its middle field and not the subassembly, as it is the use that has a node in the tree.
    expected.insert(expected.end(), {{left, {}, use.children[0].id},
                                     {right, {}, use.children[1].id},
                                     {nested, {}, nestedNode.id},
                                     {triangle, left, use.children[0].references[0].id},
                                     {triangle, right, use.children[1].references[0].id},
                                     {deep, uses[index], deepNode.id},
                                     {deepTriangle, deep, deepNode.references[0].id}});
  }
  EXPECT_EQ(idRecords, expected);
  // Ten occurrence nodes hang below the root, yet six are reported. The six parts match left,
  // right and deep under each of the two uses.
  EXPECT_THAT(logger.lines,
              ElementsAre("0 0 Number of assembly nodes : 6", "0 0 Number of parts : 6"));
}

TEST_F(ModelTreeWriterTest, ASavedViewOfASharedPartListsOnlyWhatItsOccurrencePlaced) {
  Part& part = AddPart({AddTriangle()});
  part.annotations = {AddAnnotation(AddMarkup("note", MarkupWriter().Polyline({{}, {1, 0, 0}})))};
  MarkupView& view = Add<MarkupView>("view");
  // The view belongs to the part and lists the part's own annotation, so nothing in the input says
  // which occurrence's instance is meant. The writer has to settle that for each occurrence.
  view.annotations = part.annotations;
  part.views = {view};

  const TreeAssembly root = Convert({AddOccurrence("a", part, AddTranslation({1, 0, 0})),
                                     AddOccurrence("b", part, AddTranslation({2, 0, 0}))});
  std::vector<uint32_t> seen;
  for (const TreeAssembly& occurrence : root.children) {
    ASSERT_EQ(occurrence.views.size(), 1);
    ASSERT_EQ(occurrence.geometries.size(), 1);
    const std::vector<TreeInstance>& placed = occurrence.geometries[0].instances;
    ASSERT_EQ(placed.size(), 1);
    EXPECT_THAT(occurrence.views[0].markupInstances, ElementsAre(placed[0].instanceKey));
    EXPECT_EQ(PlacementOf(placed[0]), occurrence.matrix);
    seen.push_back(placed[0].instanceKey);
  }
  // Together with the check in the loop this rules out one instance that is listed under both
  // occurrences.
  EXPECT_NE(seen[0], seen[1]);
}

// Both uses reach holder through their prototype, which has a markup of its own as well.
TEST_F(ModelTreeWriterTest, EveryUseOfASharedSubassemblyHasItsOwnMarkups) {
  Occurrence& holder = AddOccurrence("holder", AddPart({AddTriangle()}), AddTranslation({0, 3, 0}));
  const Entity note = AddNoteWithView(holder);
  Occurrence& subassembly = AddAssembly("subassembly", {holder});
  const Entity label = AddMarkup("label", MarkupWriter().Polyline({{}, {0, 1, 0}}));
  // The label hangs on the subassembly, which has no node of its own. It must turn up in the
  // geometries of each use, without the 3 in y that belongs to the holder.
  subassembly.annotations = {AddAnnotation(label)};
  const std::vector<Entity> uses = AddUses(subassembly);

  const TreeAssembly root = Convert(uses);
  ASSERT_EQ(root.children.size(), 2);
  std::vector<uint32_t> notes;
  for (size_t index = 0; index < uses.size(); ++index) {
    const TreeAssembly& use = root.children[index];
    const double x = use.matrix[9];
    const TreeAssembly& holderNode = use.Named("holder");
    EXPECT_EQ(DescribeUse(holderNode), DescribeUse(root.children[0].Named("holder")));
    notes.push_back(CheckOwnNote(holderNode, Shift(x, 3, 0)));
    ASSERT_EQ(use.geometries.size(), 1);
    ASSERT_EQ(use.geometries[0].instances.size(), 1);
    EXPECT_EQ(PlacementOf(use.geometries[0].instances[0]), Shift(x, 0, 0));
    // The label is recorded with the use as its owner, while the note below is recorded with the
    // holder, which both uses share.
    EXPECT_THAT(idRecords, testing::Contains(IdRecord{label, uses[index], use.geometries[0].id}));
    // CheckOwnNote has already reported a missing geometry; moving on avoids an index into an
    // empty list.
    if (holderNode.geometries.empty()) continue;
    EXPECT_THAT(idRecords, testing::Contains(IdRecord{note, holder, holderNode.geometries[0].id}));
  }
  EXPECT_NE(notes[0], notes[1]);
}

TEST_F(ModelTreeWriterTest, AnOccurrenceThatIsTheSonOfTwoAssembliesHasItsMarkupsUnderEach) {
  Occurrence& holder = AddOccurrence("holder", AddPart({AddTriangle()}));
  AddNoteWithView(holder);
  // No prototype is involved here: the same occurrence is listed directly as a son of a and of b.
  const TreeAssembly root = Convert({AddAssembly("a", {holder}, AddTranslation({1, 0, 0})),
                                     AddAssembly("b", {holder}, AddTranslation({2, 0, 0}))});
  ASSERT_EQ(root.children.size(), 2);
  // A failed check gives 0, so two failures would be equal and fail here as well.
  EXPECT_NE(CheckOwnNote(root.children[0].Named("holder"), Shift(1, 0, 0)),
            CheckOwnNote(root.children[1].Named("holder"), Shift(2, 0, 0)));
}

// A saved view inside the subassembly hides the box of a son and a set of its part and shows that
// son, and a filter that the view lists names the son. Under each use they name that use's nodes,
// and the view the filter of its use: the first use's filter is written first, with number 0.
TEST_F(ModelTreeWriterTest, AViewAndAFilterInASharedSubassemblyNameTheNodesOfTheirOwnUse) {
  BrepModel& box = AddBox();
  ItemSet& set = Name(AddSet({AddTriangle()}), "set");
  const Entity leaf = AddOccurrence("leaf", AddPart({box, set}));
  Occurrence& holder = AddAssembly("holder", {leaf});
  const auto link = [&](Entity target, bool shown) -> Entity {
    // Each linked item names leaf beside its target, also where leaf is the target itself. The
    // same leaf occurs under both uses, so the node can be chosen only with the use in mind.
    LinkedItem& item = AddLinkedItem(target, leaf);
    item.graphics = Graphics{.shown = shown};
    return item;
  };
  MarkupView& view = Add<MarkupView>("view");
  view.linkedItems = {link(box, false), link(set, false), link(leaf, true)};
  holder.views = {view};
  Filter& filter = Add<Filter>("filter");
  filter.references = {AddReference(leaf)};
  holder.filter = filter;
  view.filters = {filter};
  const Entity subassembly = AddAssembly("subassembly", {holder});
  const std::vector<Entity> uses = AddUses(subassembly);

  const TreeAssembly root = Convert(uses);
  ASSERT_EQ(root.children.size(), 2);
  for (uint32_t index = 0; index < 2; ++index) {
    const TreeAssembly& holderNode = root.children[index].Named("holder");
    const TreeAssembly& leafNode = holderNode.Named("leaf");
    ASSERT_EQ(holderNode.views.size(), 1);
    // Only the box counts here, as the triangle is referred to from the node of the set.
    ASSERT_EQ(leafNode.references.size(), 1);
    // A hidden item is named by its reference under the occurrence, not by the item in the shared
    // part, which would hide it in both uses. A hidden set is named by its own node.
    EXPECT_THAT(holderNode.views[0].hiddenNodes,
                testing::UnorderedElementsAre(leafNode.references[0].id, leafNode.Named("set").id));
    EXPECT_THAT(holderNode.views[0].shownNodes, ElementsAre(leafNode.id));
    ASSERT_EQ(holderNode.filters.size(), 1);
    EXPECT_THAT(holderNode.filters[0].nodes, ElementsAre(leafNode.id));
    EXPECT_EQ(holderNode.filters[0].index, index);
    EXPECT_THAT(holderNode.views[0].filters, ElementsAre(index));
  }
}

// The uses take a view from their prototype that lists a filter of a son, and one that no
// occurrence has but that is like it. The son is left before its use, so the first use's filter
// has number 0 and the second's 1. A view of the assembly over both uses names the one written
// last.
TEST_F(ModelTreeWriterTest, AViewOfAUseNamesTheFiltersOfItsSonsInThatUse) {
  const auto addFilter = [&]() -> Entity {
    Filter& filter = Add<Filter>("filter");
    filter.layers = {4};
    return filter;
  };
  Occurrence& holder = AddAssembly("holder", {AddOccurrence("leaf", AddPart({AddTriangle()}))});
  holder.filter = addFilter();
  // The second filter has the same name and layers as the first but belongs to no occurrence. It
  // must resolve to the same number, which is why each view below lists its index twice.
  const std::vector<Entity> listed = {holder.filter, addFilter()};
  const auto addView = [&](Occurrence& owner, const char* name) {
    MarkupView& view = Add<MarkupView>(name);
    view.filters = listed;
    owner.views = {view};
  };
  Occurrence& subassembly = AddAssembly("subassembly", {holder});
  addView(subassembly, "view");
  std::vector<Entity> uses;
  for (const double x : {10.0, 20.0}) {
    Occurrence& use = AddOccurrence("use", {}, AddTranslation({x, 0, 0}));
    use.prototype = subassembly;
    uses.push_back(use);
  }
  Occurrence& top = AddAssembly("top", uses);
  addView(top, "overview");

  const TreeAssembly root = Convert({top});
  const TreeAssembly& topNode = root.Named("top");
  ASSERT_EQ(topNode.children.size(), 2);
  for (uint32_t index = 0; index < 2; ++index) {
    const TreeAssembly& use = topNode.children[index];
    EXPECT_EQ(use.Named("holder").filters.at(0).index, index);
    ASSERT_EQ(use.views.size(), 1);
    EXPECT_THAT(use.views[0].filters, ElementsAre(index, index));
  }
  ASSERT_EQ(topNode.views.size(), 1);
  // The view of top is outside both uses, so filters 0 and 1 would both fit. The later one is
  // expected for both entries.
  EXPECT_THAT(topNode.views[0].filters, ElementsAre(1, 1));
}

TEST_F(ModelTreeWriterTest, EachItemHasItsOwnPhysicalProperties) {
  meshOptions.computeProperties = true;
  Part& part = AddPart({AddPointSet({{0, 0, 0}}), AddSet({AddBox({0, 0, 0}, {2, 2, 2})}),
                        AddBox({0, 0, 0}, {1, 2, 3})});
  // The point set comes first, then the box inside the set, then the loose box; the set adds no
  // item of its own and shifts no index.
  const std::vector<TreeItem> items = Convert({AddOccurrence("a", part)}).Named("a").Part().items;

  // Points enclose no volume and get no properties. The boxes give 2 * 2 * 2 = 8 and 1 * 2 * 3 =
  // 6, the latter with an area of 2 * (2 + 3 + 6) = 22, so nothing is summed from one item to the
  // next.
  EXPECT_FALSE(items.at(0).physicalProperties);
  EXPECT_DOUBLE_EQ(items.at(1).physicalProperties.value().volume, 8);
  EXPECT_DOUBLE_EQ(items.at(2).physicalProperties.value().volume, 6);
  EXPECT_DOUBLE_EQ(items[2].physicalProperties->area, 22);
}

TEST_F(ModelTreeWriterTest, TheExportModeSaysWhichMissingBoxesAreComputed) {
  Part& part = AddPart({AddBox({1, 2, 3}, {4, 5, 6})});
  // Deliberately larger than the box of the item, so that a stored box can be told from a computed
  // one.
  part.box = {{0, 0, 0}, {7, 8, 9}};
  const Entity occurrence = AddOccurrence("a", part);
  // The ranges go axis by axis as minimum and maximum: corners (1, 2, 3) and (4, 5, 6) become 1 to
  // 4, 2 to 5 and 3 to 6.
  const std::optional<AxisRanges> computed({1, 4, 2, 5, 3, 6});
  const std::optional<AxisRanges> none;

  for (const auto& [mode, ofOccurrence, ofItem] :
       {std::tuple(TreeExportMode::None, none, none),
        std::tuple(TreeExportMode::Leaves, none, computed),
        std::tuple(TreeExportMode::All, computed, computed)}) {
    settings.exportMode = mode;
    const TreeAssembly node = Convert({occurrence}).Named("a");
    // In mode All the occurrence gets the extent of the item, 1 to 6, and not the wider box stored
    // in the part.
    EXPECT_EQ(tree.Find(node.id)->details->box, ofOccurrence);
    EXPECT_EQ(tree.Find(node.Part().items.at(0).id)->details->box, ofItem);
    // The part has a box already, so it is the same in all three modes, None included.
    EXPECT_EQ(tree.Find(node.Part().id)->details->box, (AxisRanges{0, 7, 0, 8, 0, 9}));
  }
}

TEST_F(ModelTreeWriterTest, AFailingHostCallCostsOnlyWhatDependsOnIt) {
  PolyBrepModel& item = Name(AddTriangle(), "item");
  item.materialName = "steel";
  // The attribute needs a unit here, as its loss is what the failing unit call is meant to show.
  item.attributes = {{"T", {{"W", 2.5, AddUnit({{8}})}}}};
  Occurrence& occurrence = AddOccurrence("a", AddPart({item}));
  occurrence.layers = {Add<Layer>()};
  for (const char* function :
       {"KVXGlobalGetUnitData", "KVXMiscGetMaterialProperties", "KVXAsmLayerGet",
        "KVXMiscGetBoundingBox", "KVXTopoItemOwnersManagerGet",
        "KVXAsmProductOccurrenceGetFilePathName"}) {
    // The calls have to be set to fail before Convert runs, since the conversion is what makes
    // them.
    FailFunction(function);
  }
  const TreeAssembly node = Convert({occurrence}).Named("a");
  EXPECT_THAT(node.layers, IsEmpty());
  EXPECT_THAT(NamesOf(node.references), ElementsAre("item"));
  const TreeAttributes& attributes = node.Part().items.at(0).attributes;
  // The value survives without its unit, and the item keeps its node and reference. Only the
  // layers and the units, which came from failing calls, are empty.
  ASSERT_THAT(AttributeTexts(attributes), ElementsAre("T/W=2.500000"));
  EXPECT_THAT(attributes[0].units, IsEmpty());
}

}  // namespace
}  // namespace ZR
