/*
 * Tests the lookup of visitors, the delivery of events and the choice of links in a visitor
 * container, together with the state that tree and tessellation visitors keep during a walk. Most
 * tests build a small model, hook a recorder's enter callback to sample that state in the middle
 * of the walk, and compare the samples afterwards.
 */
#include "traversal/visitor_container.h"

#include "support/host/walk_test.h"
#include "traversal/visitors/brep_visitors.h"
#include "traversal/visitors/tessellation_visitor.h"
#include "traversal/visitors/tree_visitor.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using testing::ElementsAre;
using testing::Pair;

using VisitorContainerTest = WalkTest;

TEST_F(VisitorContainerTest, FindsTheFirstVisitorOfANameAndClass) {
  // The peer is made before its visitor exists and must still find it later, so an early miss may
  // not be remembered.
  const Peer<TessellationVisitor> peer(container);
  EXPECT_FALSE(peer);

  auto& first = container.AddVisitor(std::make_unique<TessellationVisitor>(container));
  container.AddVisitor(std::make_unique<TessellationVisitor>(container));
  auto& writer = container.AddVisitor(std::make_unique<TreeVisitor>(container, "WriteQM"));

  EXPECT_EQ(peer.Get(), &first);
  // The tree visitor was added under a name, so a lookup without one misses it. The right name
  // with the wrong class fails as well.
  EXPECT_EQ(container.Find<TreeVisitor>(), nullptr);
  EXPECT_EQ(container.Find<TreeVisitor>("WriteQM"), &writer);
  EXPECT_EQ(container.Find<BrepVisitor>("WriteQM"), nullptr);
}

TEST_F(VisitorContainerTest, AVisitorAddedDuringAnEventReceivesIt) {
  EventRecorder* late = nullptr;
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder&) {
    if (kind != VisitKind::ModelFile) return;
    // This adds to the container while it is handing out the very event that the new visitor is
    // expected to record.
    late = &container.AddVisitor(std::make_unique<EventRecorder>(container));
  };
  ASSERT_EQ(Walk({AddOccurrence("a")}), Status::Ok);
  EXPECT_EQ(late->trace, "ModelFile(ProductOccurrence:a)");
}

TEST_F(VisitorContainerTest, ALinkIsActiveInsideItsTargetAndTheOutermostWins) {
  auto& plain = Called("plain", AddTriangle());
  auto& box = AddBox();
  // The name goes on the body data because the face reference leads there, not to the item around
  // it.
  Get<Brep>(box.brepData).name = "body";
  auto& system = Called("system", AddCoordinateSystem({}));
  auto& onSystem = Add<ReferenceOnCsysItem>();
  // The reference "csys" reaches the system indirectly, through this item, and still has to count
  // as a link to it.
  onSystem.coordinateSystem = system;
  const Entity part = AddPart({plain, box, system});

  // Of a chain of prototypes only the last one's references count.
  auto& last = AddOccurrence("");
  last.references = {Called("inner", AddReference(plain)), Called("csys", AddReference(onSystem))};
  auto& middle = AddOccurrence("");
  middle.prototype = last;
  middle.references = {Called("middle", AddReference(box))};
  auto& son = AddOccurrence("son", part);
  son.prototype = middle;
  auto& root = AddAssembly("root", {son});
  const Entity onFace = AddTopologyReference(box.brepData, EntityType::Face, {0});
  root.references = {Called("outer", AddReference(plain)), Called("face", AddReference(onFace))};

  std::vector<std::pair<std::string, std::string>> links;
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder& holder) {
    if (kind != VisitKind::RepresentationItem && kind != VisitKind::BrepData) return;
    const LinkRecord* link = container.FindBestLink({});
    // Asking for any target must give the same record as asking for the current entity, which
    // fails if a link stays active after its target was left.
    EXPECT_EQ(link, container.FindBestLink(holder.GetEntity()));
    if (link != nullptr) links.emplace_back(NameOf(holder.GetEntity()), NameOf(link->reference));
  };
  // The second occurrence shows the same part without references. It must add no links, so the
  // list ends with the three from "root".
  ASSERT_EQ(Walk({root, AddOccurrence("other", part)}), Status::Ok);

  // "plain" is referenced from "inner" and from "outer", and the one created nearer the root wins.
  EXPECT_THAT(links,
              ElementsAre(Pair("plain", "outer"), Pair("body", "face"), Pair("system", "csys")));
}

TEST_F(VisitorContainerTest, TheTreeVisitorFlagsAnOccurrenceThatComesAgain) {
  RecordedWalk walk(0);
  walk.container.AddVisitor(std::make_unique<TreeVisitor>(walk.container, "Tree", true));
  std::vector<bool> repeats;
  // This recorder is added behind the tree visitor because it reads a flag on the holder that the
  // tree visitor has to set during the same event.
  walk.container.AddVisitor(std::make_unique<EventRecorder>(walk.container)).onEnter =
      [&](VisitKind kind, const HostDataHolder& holder) {
        if (kind != VisitKind::ProductOccurrence) return;
        repeats.push_back(static_cast<const ProductOccurrenceHolder&>(holder).alreadyInstantiated);
      };
  const Entity shared = AddOccurrence("shared");
  ASSERT_EQ(walk.Walk({AddAssembly("a", {shared}), AddAssembly("b", {shared})}), Status::Ok);
  // The order is a, shared, b, shared, so only the fourth visit is a repeat.
  EXPECT_THAT(repeats, ElementsAre(false, false, false, true));
}

TEST_F(VisitorContainerTest, TheTessellationVisitorCountsFacesAndRefusesABadOne) {
  auto& visitor = container.AddVisitor(std::make_unique<TessellationVisitor>(container));
  std::vector<uint32_t> counted;
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder&) {
    if (kind == VisitKind::TessFace) counted.push_back(visitor.GetFaceCounter());
  };
  auto& triangle = AddTriangle();
  ASSERT_EQ(WalkItems({AddBox(), triangle}), Status::Ok);
  // The counter runs from 0 to 5 over the box and starts again at 0 for the triangle.
  EXPECT_THAT(counted, ElementsAre(0, 1, 2, 3, 4, 5, 0));

  // The untouched triangle is accepted first, so the error after dropping one index can come only
  // from that missing index.
  EXPECT_EQ(visitor.EnterTess3D(Tess3DHolder(triangle.tessellation)), Status::Ok);
  Get<Tess3D>(triangle.tessellation).indices.pop_back();
  EXPECT_EQ(visitor.EnterTess3D(Tess3DHolder(triangle.tessellation)), Status::Error);
}

}  // namespace
}  // namespace ZR::Testing
