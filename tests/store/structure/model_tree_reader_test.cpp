/*
 * Feeds hand-made byte strings to ModelTreeReader and checks the headers and nodes it reads or
 * refuses. The stream has no field names: the version and the flag words tell which fields follow,
 * so one field read wrongly shifts the rest. Header and Node turn a refusal into nullopt, and a
 * test that expects content fails there. The expected layout is thus the order and the types of
 * the arguments to Packed.
 */
#include "store/structure/model_tree_reader.h"

#include <gmock/gmock.h>

#include "support/packed.h"

namespace ZR::Store {
namespace {

using testing::ElementsAre;
using Testing::Packed;
using testing::Pair;

// Of type uint8_t because a switch is one byte in the stream; a plain 0 or 1 would be packed as
// four.
constexpr uint8_t kNo = 0;
constexpr uint8_t kYes = 1;
// Unit axes followed by the translation, which the node test finds again as (7, 8, 9).
constexpr std::array<float, 12> kShift{1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9};

std::optional<ModelTreeHeader> Header(const Bytes& bytes) {
  ModelTreeHeader header;
  return ModelTreeReader(bytes).ReadHeader(header) ? std::optional(header) : std::nullopt;
}

std::optional<ModelTreeNodeRecord> Node(const Bytes& bytes) {
  ModelTreeNodeRecord node;
  return ModelTreeReader(bytes).ReadNode(node) ? std::optional(node) : std::nullopt;
}

TEST(ModelTreeReader, ReadsTheHeaderFieldsOfEachVersion) {
  const auto current = Header(Packed(0x40800000, 5, 26, 3, 0, 0x44, 9, kYes, kNo, "gear", 34));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->root, DataKey{9});
  EXPECT_TRUE(current->hasDrawings && !current->hasBrepData && current->doubleMatrices);
  EXPECT_EQ(current->modelName, "gear");
  EXPECT_EQ(current->fileInfo, 34);

  // Older versions lack fields. Version 3 has neither the writer's three numbers nor a name;
  // version 2 has the word 0x44 but gives no double matrices; version 0 has just one switch, and
  // the missing one for brep data counts as yes.
  EXPECT_EQ(Header(Packed(0x800000, 3, 9, kNo, kNo, 12)).value().fileInfo, 12);
  EXPECT_FALSE(Header(Packed(0x40800000, 2, 0x44, 9, kNo, kNo)).value().doubleMatrices);
  EXPECT_TRUE(Header(Packed(0x800000, 0, 9, kNo)).value().hasBrepData);
}

TEST(ModelTreeReader, RefusesHeadersOfNewerWriters) {
  const auto accepts = [](int word, int version, int major, int minor, int patch) {
    return Header(Packed(word, version, major, minor, patch, 9, kNo, kNo, 0)).has_value();
  };
  // The writer's three numbers are compared in order, the first one that differs deciding: 25.9.9
  // lies below the limit of 26.3.0 in spite of its nines, and 26.3.1 above it.
  EXPECT_TRUE(accepts(0x800000, 4, 26, 2, 9));
  EXPECT_TRUE(accepts(0x800000, 4, 25, 9, 9));
  EXPECT_FALSE(accepts(0x800000, 4, 26, 3, 1));
  EXPECT_FALSE(accepts(0x800000, 4, 26, 4, 0));
  EXPECT_FALSE(accepts(0x800000, 4, 27, 0, 0));
  EXPECT_FALSE(accepts(0x800000, 6, 26, 3, 0));
  EXPECT_FALSE(accepts(0, 5, 26, 3, 0));
}

// Every optional field is there, so one that is misread throws off all after it.
Bytes FullNode() {
  // Used on its own, in the view and in the group, so the reader of references is tried in all
  // three places.
  const Bytes child = Packed(0x40060005, 0x600, 21, uint8_t{3}, 1, 70, 2, 33);
  const Bytes view =
      Packed(0x181FF, 40, "top", std::array<float, 11>{1, 2, 3, 0, 0, 0, 0, 1, 0, -1}, 1, 71, child,
             1, 5, 1, 6, 1, 5, kShift, 1, 0.f, 0.f, 1.f, -4.f);
  const Bytes group = Packed(0x1F, 50, "note", 8, 1, child, 11, 12, 1, 70, 3);
  // The two leading flag words announce the optional fields, so a field added here needs its bit
  // as well. The filters must stay last, as the test of cut nodes computes where they start from
  // the end.
  return Packed(0x7F69C3FF, 0x38, 26, 3, 1, "Wall", 0,                          // up to the types
                4, "root", uint8_t{1}, kShift, 8, "prc", 3, 0, "guid",          // common fields
                1, uint64_t{99}, 2, kYes, kNo, uint8_t{7},                      // user data, type
                2, 10, 11, 12, 1, 13, 1, child, 2, 14, 0, 15,                   // up to the part
                1, view, 1, group, 2.54, std::array<double, 6>{},               // up to the box
                1, 1, 3, "bolts", 1, 7, kYes, "f", kNo, kYes, 1, 3, kNo, 1, 21  // layers, filters
  );
}

TEST(ModelTreeReader, ReadsEveryFieldOfANode) {
  const ModelTreeNodeRecord node = Node(FullNode()).value();
  EXPECT_THAT(node.entityTypes, ElementsAre(Pair("Wall", 0)));
  EXPECT_EQ(node.name, "root");
  EXPECT_TRUE(node.removed && !node.shown);
  EXPECT_EQ(node.matrix.value().GetTranslation(), (Vec3d{7, 8, 9}));
  EXPECT_EQ(node.type, 33) << "the old code of a sheet, with the configuration bit";
  EXPECT_THAT(node.childKeys, ElementsAre(DataKey{10}, DataKey{11}));
  EXPECT_EQ(node.references.at(0).instance, InstanceKey{70});
  EXPECT_EQ(node.references.at(0).target, 33);
  EXPECT_EQ(node.part.key, 15);
  EXPECT_EQ(node.unitScale, 2.54);
  EXPECT_EQ(node.layers.at(0).name, "bolts");
  EXPECT_THAT(node.filters.at(0).nodes.members, ElementsAre(21));
  EXPECT_FALSE(node.itemGroups.at(0).children.at(0).removed);

  const ModelTreeViewRecord& view = node.views.at(0);
  // The stored name is just "top"; the reader appends the rest because the view's flags mark it as
  // an annotation view.
  EXPECT_EQ(view.name, "top # Annotation View");
  EXPECT_TRUE(view.annotationView && view.defaultView && view.fitCamera);
  EXPECT_EQ(view.camera.value().projection, Projection::Perspective);
  EXPECT_THAT(view.camera->position, ElementsAre(1, 2, 3));
}

TEST(ModelTreeReader, KnowsAnAnnotationViewByItsNameAlone) {
  EXPECT_TRUE(Node(Packed(0x8000, 1, 1, 4, "a # Annotation View")).value().views[0].annotationView);
  EXPECT_FALSE(Node(Packed(0x8000, 1, 1, 4, "a view")).value().views[0].annotationView);
}

TEST(ModelTreeReader, RefusesANodeThatIsCutShort) {
  const Bytes whole = FullNode();
  // Repeats the end of FullNode, 30 bytes from the filter count on, and has to be changed together
  // with it.
  const size_t filters = whole.size() - Packed(1, 7, kYes, "f", kNo, kYes, 1, 3, kNo, 1, 21).size();
  for (size_t size = 0; size < whole.size(); ++size) {
    // A node that ends before the filter count, or within its four bytes, is accepted as one
    // without filters. Once the count is complete, the filter must be there in full.
    const bool onlyFilterCountMissing = size >= filters && size < filters + 4;
    // Copies just the prefix, so the reader has no valid bytes behind the cut.
    EXPECT_EQ(Node(Bytes(whole.data(), whole.data() + size)).has_value(), onlyFilterCountMissing)
        << size;
  }
}

TEST(ModelTreeReader, RefusesANodeThatBreaksARule) {
  EXPECT_FALSE(Node(Packed(0x200000, 26, 4))) << "a newer writer";
  EXPECT_FALSE(Node(Packed(0x80, 1, 1, 21, 70))) << "a reference without a key";
  EXPECT_FALSE(Node(Packed(0x10000, 1, 0x10, 50, 0, 11, 12))) << "a group without instances";
  // A count of 0xFFFFFFFF with hardly any bytes behind it must lead to a refusal, not to an
  // attempt to make room for that many entries.
  EXPECT_FALSE(Node(Packed(0x10, 0xFFFFFFFF, 1))) << "more children than bytes";
  EXPECT_FALSE(Node(Packed(0x8000, 0xFFFFFFFF, 0, 1))) << "more views than bytes";
}

}  // namespace
}  // namespace ZR::Store
