/*
 * Checks how a ModelTree is stored in a model as keyed data. The tests build a tree through node
 * ids, write it, and compare either the raw items or the tree decoded from them. Key 1 holds the
 * header, and a first write numbers the records from 2 on, beginning with the root. Keys are given
 * while writing and not while building, so the expected numbers follow the layout of the tree. The
 * fixture gives a test its own model and a tree that already has a root.
 */
#include <gmock/gmock.h>

#include "convert/structure/tree/model_tree.h"
#include "store/model_impl.h"
#include "support/keyed_data.h"
#include "support/packed.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR {
namespace {

using namespace Testing;
using Store::InstanceKey;
using testing::ElementsAre;
using testing::IsEmpty;

// Identity rotation and then the shift. 0.1 has no exact binary form, so a loss of precision on
// the way would show in a comparison.
constexpr Store::Matrix3x4 kShift{1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1, 8, 9};
// These are single bytes, like the uint8_t arguments beside them in Packed; a plain integer
// literal has another width.
constexpr uint8_t kNo = 0;
constexpr uint8_t kYes = 1;
// Stored for a shown node, where a hidden one stores 1.
constexpr uint8_t kShown = 2;

class TreeStorage : public testing::Test {
 protected:
  KeyedDataItems WriteItems() {
    // EXPECT is used because a fatal ASSERT needs a function that returns void.
    EXPECT_TRUE(tree.Write(model));
    return KeyedDataOf(model);
  }

  DecodedTree WriteAndRead() { return ReadTree(WriteItems()); }

  uint32_t Priority(uint32_t key) {
    // The result of Find is dereferenced at once, so the key has to be one that was written.
    return model.Impl().Tables().keyedData.Find(Store::DataKey{key})->priority;
  }

  NodeId AddItemOfRoot() {
    const NodeId part = tree.CreatePartNode();
    tree.SetPart(root, part);
    return tree.AddItem(part, ItemKind::Brep);
  }

  // Gives the node an attribute record, which takes a data key of its own, and returns the node so
  // that the call can wrap the one that creates it.
  NodeId WithAttribute(NodeId node) {
    tree.AddAttributeNoUnits(node, "a", ValueKind::Text, "b");
    return node;
  }

  // The order of these members matters: the model lies in the folder and comes from the cache, and
  // the root needs the tree.
  TempFolder folder;
  Store::Cache cache = Store::Cache::Create();
  Store::Model model = cache.CreateModel(folder / "model");
  ModelTree tree;
  const NodeId root = tree.CreateRoot();
};

TEST_F(TreeStorage, StoresNothingWithoutARoot) {
  // The fixture's tree has a root, so a bare one is made here. The write reports failure and
  // leaves an empty item under key 1.
  EXPECT_FALSE(ModelTree().Write(model));
  EXPECT_EQ(KeyedDataOf(model), (KeyedDataItems{{1, {}}}));
}

TEST_F(TreeStorage, MatchesBytesWrittenOutByHand) {
  tree.SetModelName("gear.prt");
  tree.SetFileInfo(34);
  tree.SetUnitScale(root, 25.4);
  tree.SetMatrix(root, Store::kIdentity3x4);
  const NodeId occurrence = tree.AddAssembly(root, {.configuration = true, .selected = true});
  tree.SetName(occurrence, "left");
  tree.SetMatrix(occurrence, kShift);
  tree.SetShown(occurrence, false);
  tree.SetFlag2(occurrence, true);
  const UnitFactor foot{UnitKind::Length, -1, 0.3048};
  tree.AddAttribute(occurrence, {"T", "W", ValueKind::Real, "2.5", {&foot, 1}});
  const NodeId part = tree.CreatePartNode();
  tree.SetPart(occurrence, part);
  const NodeId item = tree.AddItem(part, ItemKind::Wire);
  // The attribute goes on face 1, so face 0 needs a filler in front of it. The unit leaves no
  // trace in the expected bytes, unlike that of the occurrence's attribute.
  tree.AddFaceAttribute(item, 1, {.title = "f", .value = "v", .units = {&foot, 1}});
  const NodeId reference = tree.AddItemReference(occurrence);
  tree.SetReferenceKey(reference, InstanceKey{77});
  tree.SetReferenceTarget(reference, item);

  const Bytes itemRecord = Packed(0x40000005, 1, 4, kShown, uint8_t{3}, 2,  //
                                  1, 0, "", uint8_t{5}, "",                 // the filler of face 0
                                  1, 0, "f", uint8_t{4}, "v");
  // Key 2 is the root, 3 the occurrence, 4 its attributes, 5 the shared node and 6 the part that
  // this node points to. The reference and the item have no keys, as they are stored inside the
  // records of the occurrence and the part.
  const KeyedDataItems expected{
      {1, Packed(0x40800000, 5, 26, 3, 0, 0x44, 2, kNo, kNo, "gear.prt", 34)},
      {2, Packed(0x40404015, 0, 0, kShown, uint8_t{2}, 1, 3, 25.4)},
      {3, Packed(0x404001AF, 0, 1, "left", uint8_t{1}, kShift, 4, uint8_t{0x13}, 5,  //
                 1, 0x40040005, 0x400, 5, kShown, 77, 4)},
      {4, Packed(3, "T", "W", uint8_t{2}, "2.5", 1, 1, -1, 0.3048)},
      {5, Packed(0x40400205, 0, 3, kShown, uint8_t{2}, 0, 6)},
      {6, Packed(0x40000405, 0, 2, kShown, 1, itemRecord)}};
  EXPECT_EQ(WriteItems(), expected);
}

TEST_F(TreeStorage, ASecondWriteStoresNewItemsAndReplacesTheHeader) {
  tree.AddSheet(root);
  AddItemOfRoot();
  // These are the header, the root, the sheet, the shared node and its part.
  EXPECT_EQ(WriteItems().size(), 5);
  const KeyedDataItems items = WriteItems();
  // The first write used up keys 2 to 5, so the new root has key 6, and the header under key 1 now
  // points there.
  EXPECT_EQ(items.at(1), Packed(0x40800000, 5, 26, 3, 0, 0x40, 6, kYes, kNo, 0));
  // The second round gives 6 to the root, 7 to the sheet, 8 to the shared node and 9 to the part.
  EXPECT_EQ(ReadTree(items).root.Part().dataKey, 9);
}

TEST_F(TreeStorage, HandsOutKeysInRecordOrderAndPrioritiesByDepth) {
  // The nodes are created in another order than the one they are stored in, so keys given at
  // creation would not pass.
  const NodeId first = WithAttribute(tree.AddAssembly(root));
  const NodeId second = tree.AddAssembly(root);
  tree.AddAssembly(first);
  WithAttribute(tree.AddInstances(first, "", {}, true, {}));
  WithAttribute(tree.AddItemReference(first));
  const NodeId part = WithAttribute(tree.CreatePartNode());
  WithAttribute(tree.AddItem(part, ItemKind::Brep));
  tree.SetPart(first, part);
  tree.SetPart(second, part);

  const TreeAssembly top = WriteAndRead().root;
  const TreeAssembly& node = top.children.at(0);
  // The list follows the stored order: the subtree of the first assembly comes before the second
  // assembly, and the attributes of an assembly or a part come directly after it.
  const std::vector<uint32_t> keys{top.dataKey,
                                   node.dataKey,
                                   node.attributesKey.value(),
                                   node.children.at(0).dataKey,
                                   node.shared->dataKey,
                                   node.Part().dataKey,
                                   node.Part().attributesKey.value(),
                                   node.Part().items.at(0).attributesKey.value(),
                                   node.references.at(0).attributesKey.value(),
                                   node.geometries.at(0).attributesKey.value(),
                                   top.children.at(1).dataKey};
  EXPECT_THAT(keys, ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  std::vector<uint32_t> priorities;
  for (const uint32_t key : keys) priorities.push_back(Priority(key));
  // An assembly gets 1000 less its depth: the root 1000, its children 999, the grandchild 998. The
  // other records get 0.
  EXPECT_THAT(priorities, ElementsAre(1000, 999, 0, 998, 0, 0, 0, 0, 0, 0, 999));
  // Both assemblies lead to one shared node, so their common part is not stored twice.
  EXPECT_EQ(node.shared, top.children[1].shared);
}

TEST_F(TreeStorage, ADeepTreeNeitherOverflowsTheStackNorWrapsItsPriorities) {
  // Recursion over the tree would need a stack frame for each of the 30,000 levels.
  constexpr uint32_t kDepth = 30'000;
  NodeId node = root;
  for (uint32_t depth = 0; depth < kDepth; ++depth) node = tree.AddAssembly(node);
  ASSERT_TRUE(tree.Write(model));
  // In a chain without attributes, depth d has the key 2 + d. Depth 999 still gives 1000 - 999 =
  // 1. Deeper nodes have to stay at 0, where an unsigned subtraction would wrap to a huge number.
  EXPECT_EQ(Priority(2 + 999), 1);
  EXPECT_EQ(Priority(2 + 1001), 0);
  EXPECT_EQ(Priority(2 + kDepth), 0);
}

TEST_F(TreeStorage, KeepsIdentifiersAndTheFirst255UnitFactors) {
  const NodeId wall = tree.AddAssembly(root);
  tree.SetEntityType(root, "Site");
  tree.SetEntityType(wall, "Partition");
  tree.SetGlobalId(wall, "2O2Fr");
  tree.SetPrcId(wall, "prc");
  tree.SetCascadedValue(wall, 3);
  std::vector<UnitFactor> units;
  // The power equals the index, so the last one read back tells which factors were kept: 254
  // stands for the first 255 of 300.
  for (int32_t power = 0; power < 300; ++power) units.push_back({.power = power});
  tree.AddAttribute(wall, {.title = "many", .units = units});
  // This attribute follows the shortened one. It reads back intact only if the stored count of
  // factors agrees with the factors that were stored.
  WithAttribute(wall);

  const DecodedTree decoded = WriteAndRead();
  const TreeAssembly& node = decoded.root.children.at(0);
  // The types are gathered in one list for the whole tree, with the root's first.
  EXPECT_THAT(decoded.entityTypes, ElementsAre("Site", "Partition"));
  EXPECT_EQ(std::tie(node.entityType, node.globalId, node.prcId, node.cascadedValue),
            std::tuple("Partition", "2O2Fr", "prc", 3u));
  EXPECT_THAT(AttributeTexts(node.attributes), ElementsAre("many=", "a=b"));
  ASSERT_EQ(node.attributes[0].units.size(), 255);
  EXPECT_EQ(node.attributes[0].units.back().power, 254);
}

TEST_F(TreeStorage, StoresExactGeometryByIndexAndFillsTheGaps) {
  const NodeId item = AddItemOfRoot();
  // Starting with the highest index leaves faces 0 to 5 to be filled in afterwards. This
  // descriptor is stored as a code without numbers.
  tree.AddFaceDescriptor(item, 6, SurfaceKindDescriptor{DescriptorCode::LastSurfaceKind});
  tree.AddFaceDescriptor(item, 0, SphereDescriptor{});
  // A second descriptor for a face replaces the first, so the sphere is gone when the tree is
  // read.
  tree.AddFaceDescriptor(item, 0, PlaneDescriptor{{1, 2, 3}, {4, 5, 6}});
  tree.AddFaceDescriptor(item, 2, CylinderDescriptor{1, {2, 3, 4}, {5, 6, 7}});
  tree.AddFaceDescriptor(item, 3, ConeDescriptor{1, {2, 3, 4}, {5, 6, 7}, 8});
  tree.AddFaceDescriptor(item, 4, SphereDescriptor{1, {2, 3, 4}, {5, 6, 7}});
  tree.AddFaceDescriptor(item, 5, TorusDescriptor{1, 2, {3, 4, 5}, {6, 7, 8}});
  // Edge 0 gets no descriptor, and neither does face 1. Both gaps read back as code 6, with a 0
  // for the edge and without numbers for the face.
  tree.AddEdgeDescriptor(item, 1, LineDescriptor{10});
  tree.AddEdgeDescriptor(item, 2, CircleDescriptor{1, {2, 3, 4}, {5, 6, 7}});
  tree.AddEdgeDescriptor(item, 3, CurveDescriptor{4});
  tree.AddEdgeAttribute(item, 1, {.title = "e", .value = "1"});
  // Attributes add up where descriptors replace one another, even under an equal title.
  tree.AddEdgeAttribute(item, 1, {.title = "e", .value = "2"});
  tree.SetPhysicalProperties(item, {.centre = {1, 2, 3}, .area = 600, .volume = 1000});

  const DecodedTree decoded = WriteAndRead();
  const TreeItem& stored = decoded.root.Part().items.at(0);
  // The numbers rise through the fields of a descriptor, so swapped or lost fields would show.
  const std::vector<float> seven{1, 2, 3, 4, 5, 6, 7};
  const std::vector<float> eight{1, 2, 3, 4, 5, 6, 7, 8};
  using Descriptors = std::vector<TreeDescriptor>;
  EXPECT_TRUE(decoded.hasBrepData);
  EXPECT_EQ(stored.faces, (Descriptors{{4, {1, 2, 3, 4, 5, 6}},
                                       {6, {}},
                                       {3, seven},
                                       {5, eight},
                                       {7, seven},
                                       {8, eight},
                                       {20, {}}}));
  EXPECT_EQ(stored.edges, (Descriptors{{6, {0}}, {1, {10}}, {2, seven}, {6, {4}}}));
  EXPECT_THAT(stored.edgeAttributes.at(0), IsEmpty());
  EXPECT_THAT(AttributeTexts(stored.edgeAttributes.at(1)), ElementsAre("e=1", "e=2"));
  EXPECT_EQ(stored.physicalProperties.value().area, 600);
  EXPECT_EQ(stored.physicalProperties->volume, 1000);
  EXPECT_THAT(stored.physicalProperties->centre, ElementsAre(1, 2, 3));
}

TEST_F(TreeStorage, StoresViews) {
  const Store::ViewCamera camera{
      0, Store::Projection::Perspective, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, 11};
  // The lists of this view hold different numbers, so that one stored in the place of another
  // would be noticed.
  const NodeId full = tree.AddView(root, "top",
                                   {.camera = camera,
                                    .annotationView = true,
                                    .markupInstances = {InstanceKey{5}},
                                    .shownNodes = {1},
                                    .hiddenNodes = {2},
                                    .filters = {3},
                                    .matrices = {{9, kShift}, {4, Store::kIdentity3x4}},
                                    .planes = {{0, 0, 1, -4}}},
                                   ViewOutline{InstanceKey{6}, false});
  // Mixed values show that the flags keep their places. A view whose flags are not set reads back
  // with all of them true.
  tree.SetViewFlags(full, {false, true, false, false, true, false});
  tree.SetViewDefaultFlag(full, true);
  tree.AddView(root, "", {.camera = Store::ViewCamera{0, Store::Projection::Orthographic}});
  // A camera or an outline that was not given is absent after reading and not replaced by a
  // default.
  tree.AddView(root, "", {});

  const std::vector<TreeView> views = WriteAndRead().root.views;
  const TreeView& view = views.at(0);
  EXPECT_EQ(view.name, "top");
  const TreeCamera& stored = view.camera.value();
  EXPECT_EQ(std::tie(stored.position, stored.target, stored.up, stored.width, stored.height),
            std::tuple(TreeVector{1, 2, 3}, TreeVector{4, 5, 6}, TreeVector{7, 8, 9}, 10, 11));
  EXPECT_TRUE(stored.perspective && view.annotationView && view.defaultView);
  EXPECT_THAT(view.flags, ElementsAre(false, true, false, false, true, false));
  EXPECT_THAT((std::array{view.markupInstances, view.shownNodes, view.hiddenNodes, view.filters}),
              ElementsAre(ElementsAre(5), ElementsAre(1), ElementsAre(2), ElementsAre(3)));
  EXPECT_EQ(view.matrices.at(9), kShift);
  EXPECT_THAT(view.planes, ElementsAre(ElementsAre(0, 0, 1, -4)));
  EXPECT_EQ(view.outline.value().instanceKey, 6);
  EXPECT_FALSE(view.outline->shown);
  EXPECT_FALSE(views.at(1).camera.value().perspective);
  EXPECT_FALSE(views.at(2).camera || views[2].outline || views[2].defaultView);
  EXPECT_THAT(views[2].flags, testing::Each(true));
}

TEST_F(TreeStorage, StoresGeometriesWithAnyNumberOfInstances) {
  // The two flags are set in turn: the first entry reads back with bits 1 and the second with bits
  // 2, which the loop below expects as 1 + i.
  const std::vector<InstanceEntry> entries{{InstanceKey{7}, kShift, true, false},
                                           {InstanceKey{8}, Store::kIdentity3x4, false, true}};
  // The link to face 4 of instance 3 reads back as {3, 9, 4}, with 9 for the face kind.
  const NodeId note = tree.AddInstances(root, "note", entries, false,
                                        {11, 12, {{InstanceKey{3}, TopologyKind::Face, 4}}});
  // The value is set once for the geometry, and the reader finds it on both instances, as it does
  // the visibility.
  tree.SetCascadedValue(note, 5);
  tree.SetPrcId(note, "prc");
  tree.AddInstances(root, "", std::span(entries).first(1), true, {});
  // A geometry without instances is stored all the same and keeps its place in the list.
  tree.AddInstances(root, "", {}, true, {});

  const std::vector<TreeGeometry> geometries = WriteAndRead().root.geometries;
  const TreeGeometry& geometry = geometries.at(0);
  EXPECT_EQ(std::tie(geometry.name, geometry.prcId, geometry.shown, geometry.markupType,
                     geometry.markupSubtype),
            std::tuple("note", "prc", false, 11u, 12u));
  EXPECT_THAT(geometry.links, ElementsAre(TreeLink{3, 9, 4}));
  ASSERT_EQ(geometry.instances.size(), 2);
  for (uint32_t i = 0; i < 2; ++i) {
    const TreeInstance& one = geometry.instances[i];
    EXPECT_EQ(std::tie(one.instanceKey, one.matrix, one.bits, one.shown, one.cascadedValue),
              std::tuple(7 + i, entries[i].matrix, 1 + i, false, 5u));
  }
  EXPECT_TRUE(geometries.at(1).shown && geometries[1].instances.at(0).shown);
  EXPECT_THAT(geometries.at(2).instances, IsEmpty());
}

TEST_F(TreeStorage, StoresLayersFiltersAndRelationships) {
  tree.AddLayer(root, 3, "bolts");
  tree.AddLayer(root, 4, "");
  tree.AddFilter(root, {true, "f", false, true, {3, 4}, false, {9}, 7});
  // The fields left out here read back as empty, 0 or false.
  tree.AddFilter(root, {.filterFlag = true, .entityFlag = true, .nodes = {1}});
  tree.AddBimRelationship(root, {BimKind::FillsElement, {"17", "17", true}, {{"a", "b", false}}});
  // A relationship with nothing set is stored too and equals a default one after reading.
  tree.AddBimRelationship(root, {});
  // The drawing view hangs below the sheet, which is itself a child of the root; their types read
  // back as 8 and 32.
  tree.AddDrawingView(tree.AddSheet(root));

  const TreeAssembly top = WriteAndRead().root;
  EXPECT_THAT(top.layers, ElementsAre(TreeLayer{3, "bolts"}, TreeLayer{4, ""}));
  EXPECT_THAT(top.filters, ElementsAre(TreeFilter{true, 7, "f", false, true, {3, 4}, false, {9}},
                                       TreeFilter{false, 0, "", true, false, {}, true, {1}}));
  EXPECT_THAT(top.bimRelationships,
              ElementsAre(TreeBimRelationship{3, {"17", "17", true}, {{"a", "b", false}}},
                          TreeBimRelationship{}));
  EXPECT_EQ(top.children.at(0).type, 32);
  EXPECT_EQ(top.children[0].children.at(0).type, 8);
}

// The root of a part's own tree has references, whose targets come before the scale.
TEST_F(TreeStorage, TheModelReadsTheUnitScaleBack) {
  const NodeId item = AddItemOfRoot();
  tree.SetReferenceTarget(tree.AddItemReference(root), item);
  // With a type, an attribute and a reference, the root differs from the plain one of the byte
  // test, whose record ends with the scale. The scale has to be found all the same.
  tree.SetEntityType(WithAttribute(root), "Site");
  tree.SetUnitScale(root, 2.54);
  tree.Write(model);
  EXPECT_EQ(model.GetUnitScale(), 2.54);
}

}  // namespace
}  // namespace ZR
