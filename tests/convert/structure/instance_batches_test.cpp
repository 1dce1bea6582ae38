/*
 * Queues markup batches in a WriterContext, flushes them into a model tree and inspects the
 * resulting nodes. Flush also fills the list of id records that the context points to, and the
 * tests use it to find the new nodes. Since the tree starts with just its root, node ids can be
 * written out as numbers.
 */
#include <gmock/gmock.h>

#include "convert/structure/writer/writer_context.h"
#include "standin/standin.h"
#include "support/host/host_test.h"
#include "support/packed.h"
#include "support/recording_logger.h"

namespace ZR {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class InstanceBatchesTest : public Testing::HostTest {
 protected:
  InstanceBatchesTest() { context.idRecords = &idRecords; }

  // Whether each of the nodes made by a flush is shown.
  std::vector<bool> ShownAfterFlush() {
    // Records of an earlier flush are dropped first, so the result describes this flush alone.
    idRecords.clear();
    context.batches.Flush(context);
    std::vector<bool> shown;
    for (const IdRecord& record : idRecords) shown.push_back(tree.Find(record.node)->shown);
    return shown;
  }

  VisitorContainer container;
  ModelTree tree;
  // This has to follow the tree, because members are initialised in the order of their
  // declaration.
  const NodeId root = tree.CreateRoot();
  Testing::RecordingLogger logger;
  WriterContext context{container, tree, logger, {}};
  std::vector<IdRecord> idRecords;
  StandIn::Named& note = StandIn::Add<StandIn::Named>();
  StandIn::Named& datum = StandIn::Add<StandIn::Named>();
};

TEST_F(InstanceBatchesTest, BecomeGeometryNodesMarkupByMarkup) {
  auto& annotation = StandIn::Add<StandIn::Named>();
  annotation.attributes = {{"item", {{{}, StandIn::Text("1")}}}};
  datum.attributes = {{"markup", {{{}, StandIn::Text("2")}}}};
  datum.persistentId = 3;
  BatchInstance instance{.key = {7}, .secondFlag = true};
  instance.matrix.SetTranslation({4, 5, 6});
  // Attributes of the annotation item are to end up beside the markup's own on the geometry node.
  context.batches.AddAnnotationItem(datum, annotation);
  context.batches.Add({datum, {instance}, root, "A", {11, 12}, Entity{100}, 8});
  context.batches.Add({.entity = note, .parent = root});
  // A batch without a parent leaves no trace in the id records.
  context.batches.Add({.entity = note, .parent = kNoNode});
  context.batches.Add({.entity = datum, .parent = root});
  context.batches.Flush(context);

  // The order is by markup, in the order they were first added: the second datum batch gets node
  // 3, ahead of the note that was queued before it. Node 1 is the instance node of the first
  // batch, which has no id record, and node 2 is its geometry.
  ASSERT_EQ(idRecords, (std::vector<IdRecord>{{datum, {100}, 2}, {datum, {}, 3}, {note, {}, 4}}));
  const GeometryNode& geometry = *tree.Find<GeometryNode>(2);
  EXPECT_EQ(std::tie(geometry.name, geometry.markup.subtype, geometry.cascadedValue),
            std::tuple("A", 12u, 8u));
  constexpr uint8_t kText = 4;
  // The id comes first, then the attributes of the annotation item, then those of the markup.
  EXPECT_THAT(Testing::Packed(0, "persistentId", kText, "3", 0, "item", kText, "1",  //
                              0, "markup", kText, "2"),
              ElementsAreArray(geometry.attributes.Records()));
  // The last matrix element is the z translation, 6.
  const InstanceNode& node = *tree.Find<InstanceNode>(1);
  EXPECT_EQ(std::tie(node.key.id, node.firstFlag, node.secondFlag, node.matrix->back()),
            std::tuple(7u, false, true, 6.0));
}

TEST_F(InstanceBatchesTest, AreShownByTheirInstancesUnlessAViewDecides) {
  // One visible instance out of two is enough to show the note, while the datum has none.
  context.batches.Add({note, {{.visible = false}, {.visible = true}}, root});
  context.batches.Add({datum, {{.visible = false}}, root});
  EXPECT_THAT(ShownAfterFlush(), ElementsAre(true, false));
  // Once a set of shown markups is given, it overrules the instances both ways: the note is hidden
  // and the datum shown. The batches outlast the first flush, so they need not be added again.
  context.batches.SetShownMarkups(std::unordered_set<Entity>{datum});
  EXPECT_THAT(ShownAfterFlush(), ElementsAre(false, true));
}

}  // namespace
}  // namespace ZR
