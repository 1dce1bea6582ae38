#include "convert/structure/views/view_writer.h"

#include <gtest/gtest.h>

#include "standin/standin.h"
#include "support/host/host_test.h"
#include "support/recording_logger.h"

namespace ZR {
namespace {

using namespace StandIn;

using ViewWriterTest = Testing::HostTest;

// A writer inside one occurrence, with one visible markup waiting to become a node.
struct Writer {
  explicit Writer(Entity markup) {
    context.owners.Push({.entity = AddOccurrence("root")});
    context.batches.Add({.entity = markup, .instances = {{.visible = true}}, .parent = root});
  }

  // Whether the markup's node is shown once the batches have become nodes.
  bool ShowsMarkup() {
    context.batches.Flush(context);
    for (NodeId id = 0; tree.Find(id) != nullptr; ++id) {
      if (tree.Find<GeometryNode>(id) != nullptr) return tree.Find(id)->shown;
    }
    ADD_FAILURE() << "no node for the markup";
    return false;
  }

  VisitorContainer container;
  ModelTree tree;
  NodeId root = tree.CreateRoot();
  Testing::RecordingLogger logger;
  WriterContext context{container, tree, logger, {}};
  OccurrenceFilters filters{context};
  ViewWriter views{context, filters};
};

TEST_F(ViewWriterTest, ADefaultViewThatCannotBeReadIsNoneAndChoosesNothing) {
  // The view chooses the markups that it lists, which are none.
  MarkupView& view = Add<MarkupView>("start");
  view.isDefault = true;
  view.flags[1] = 1;
  const Entity markup = AddMarkup("stroke", {});

  const struct {
    const char* failing;
    Status entered;
    size_t tasks;
    bool shown;
  } cases[] = {
      {nullptr, Status::Ok, 1, false},
      {"KVXRootBaseGet", Status::Error, 0, true},
      {"KVXMkpViewGet", Status::Error, 0, true},
  };
  for (const auto& [failing, entered, tasks, shown] : cases) {
    SCOPED_TRACE(failing != nullptr ? failing : "none");
    Writer writer(markup);
    if (failing != nullptr) FailFunction(failing);
    EXPECT_EQ(writer.views.EnterMarkupView(MarkupViewHolder(view)), entered);
    ClearFaults();
    EXPECT_EQ(writer.context.viewTasks.size(), tasks);
    EXPECT_EQ(writer.ShowsMarkup(), shown);
  }
}

}  // namespace
}  // namespace ZR
