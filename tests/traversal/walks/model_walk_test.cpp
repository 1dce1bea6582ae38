#include "traversal/walks/model_walk.h"

#include <stdexcept>

#include "support/host/walk_test.h"
#include "traversal/visitors/brep_visitors.h"
#include "traversal/walks/nesting_guard.h"
#include "traversal/walks/occurrences.h"

namespace ZR::Testing {
namespace {

using namespace StandIn;
using testing::ElementsAre;

using ModelWalkTest = WalkTest;

// Returns the new occurrence by reference so that a caller can go on to give it external data,
// annotations or views.
Occurrence& AddInstance(const char* name, Entity prototype) {
  auto& occurrence = AddOccurrence(name);
  occurrence.prototype = prototype;
  return occurrence;
}

// "copy" reaches "plate" over two prototype links, as the occurrence between them is unnamed and
// has no part. Neither link appears as a visit of its own. "below" is missing from the trace
// because its father is suppressed.
TEST_F(ModelWalkTest, FollowsPrototypesAndSkipsSuppressedSons) {
  const Entity bolt = Called("bolt", AddPart({}));
  auto& hidden = AddAssembly("hidden", {AddOccurrence("below", bolt)});
  hidden.productFlags = ProductFlag::kSuppressed;
  auto& prototype = AddAssembly("prototype", {hidden, AddOccurrence("inner", bolt)});
  prototype.part = Called("plate", AddPart({}));
  auto& linked = AddOccurrence("linked");
  linked.externalData = AddOccurrence("", bolt);
  const Entity root =
      AddAssembly("root", {AddInstance("copy", AddInstance("", prototype)), linked});

  ASSERT_EQ(Walk({root}), Status::Ok);
  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence:root("
            "ProductOccurrence:copy(PartDefinition:plate "
            "ProductOccurrence:inner(PartDefinition:bolt)) "
            "ProductOccurrence:linked(PartDefinition:bolt)))");

  // "bolt" is reached twice, through "inner" and through "linked". With repeated walking of shared
  // parts switched off, the second arrival reports nothing, so it is listed once.
  RecordedWalk once;
  once.container.SetWalkSharedPartsAgain(false);
  once.recorder.kinds = {VisitKind::PartDefinition};
  ASSERT_EQ(once.Walk({root}), Status::Ok);
  EXPECT_EQ(once.recorder.trace, "PartDefinition:plate PartDefinition:bolt");
}

// With true as second argument to Walk, a prototype and external data become visits of their own
// below the referring occurrence. "second" shares the prototype already walked under "first", so
// it gets no such child, yet it still shows the prototype's view.
TEST_F(ModelWalkTest, ExpandedReferencesAreWalkedOnceAsOccurrences) {
  auto& prototype = AddAssembly("prototype", {AddOccurrence("son")});
  prototype.part = AddPart({});
  prototype.views = {Add<MarkupView>("view")};
  auto& first = AddInstance("first", prototype);
  first.externalData = AddOccurrence("external");

  std::string reached;
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder& holder) {
    if (kind != VisitKind::ProductOccurrence) return;
    const auto& occurrence = static_cast<const ProductOccurrenceHolder&>(holder);
    // One letter is added per occurrence entered: first '-', prototype 'p', son 'p', external 'e',
    // second '-'. The son counts as reached through the prototype because it lies below it.
    reached += occurrence.reachedThroughPrototype      ? 'p'
               : occurrence.reachedThroughExternalData ? 'e'
                                                       : '-';
  };
  ASSERT_EQ(Walk({first, AddInstance("second", prototype)}, true), Status::Ok);
  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence:first("
            "ProductOccurrence:prototype(PartDefinition ProductOccurrence:son) "
            "ProductOccurrence:external MarkupView:view) "
            "ProductOccurrence:second(MarkupView:view))");
  EXPECT_EQ(reached, "-ppe-");
}

TEST_F(ModelWalkTest, TellsWhichOccurrenceIsCurrent) {
  auto& son = AddOccurrence("son", AddPart({AddSet({})}));
  son.views = {Add<MarkupView>()};
  std::vector<std::string> seen;
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder& holder) {
    // On entering an occurrence the depth already includes it, but the current occurrence is still
    // its father. Hence the root gives "1" with no name and the son gives "root2".
    const Entity current = container.GetCurrentOccurrence();
    seen.push_back(NameOf(current) + std::to_string(container.GetOccurrenceDepth()));
    if (kind == VisitKind::ProductOccurrence) {
      EXPECT_EQ(static_cast<const ProductOccurrenceHolder&>(holder).father, current);
    } else if (kind == VisitKind::PartDefinition) {
      EXPECT_EQ(static_cast<const PartDefinitionHolder&>(holder).occurrence, current);
    } else if (kind == VisitKind::RiSet) {
      EXPECT_EQ(static_cast<const RiSetHolder&>(holder).occurrence, current);
    }
  };
  ASSERT_EQ(Walk({AddAssembly("root", {son})}), Status::Ok);
  // The entries belong to the model file, root, son, part, item, set and view, in that order. For
  // the view the depth is still 2, but the current occurrence no longer yields a name.
  EXPECT_THAT(seen, ElementsAre("0", "1", "root2", "son2", "son2", "son2", "2"));
}

TEST_F(ModelWalkTest, FindsThePartAndItsOwner) {
  auto& owner = AddOccurrence("owner", AddPart({}));
  auto& viaExternal = AddOccurrence("");
  viaExternal.externalData = owner;
  auto& withSons = AddAssembly("", {AddOccurrence("")});
  withSons.externalData = owner;

  // Three routes lead to the same part: held directly, through external data, and through a
  // prototype that itself has external data. In each case the owner found is the occurrence
  // holding the part, not the one asked about.
  for (Entity occurrence : {owner.entity, viaExternal.entity, AddInstance("", withSons).entity}) {
    Entity part;
    Entity found;
    EXPECT_EQ(FindPartDefinition(ProductOccurrenceHolder(occurrence), part, &found), Status::Ok);
    EXPECT_EQ(part, owner.part);
    EXPECT_EQ(found, owner.entity);
  }
  // The variable starts out non-null so that the check below proves the call clears it. Asked
  // directly, an occurrence with sons yields no part although its external data has one; through
  // an instance of it, as above, the part is found.
  Entity part = owner.part;
  EXPECT_EQ(FindPartDefinition(ProductOccurrenceHolder(withSons), part), Status::Ok);
  EXPECT_FALSE(part);
}

// Each item is entered as a RepresentationItem first and then under its specific kind, also inside
// nested sets. An item of the plain base type has no specific kind, so "other" stays without
// children.
TEST_F(ModelWalkTest, ReportsEachTypeOfItemUnderItsKind) {
  ASSERT_EQ(WalkItems({AddSet({AddTriangle(), AddSet({AddPointSet({{}})})}),
                       AddCurveItem(AddLine({}, {1, 0, 0})), AddWire({{{}, {1, 0, 0}}}),
                       AddCoordinateSystem({}), Add<Item>("other")}),
            Status::Ok);
  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence(PartDefinition("
            "RepresentationItem(RiSet(RepresentationItem(RiPolyBrepModel(Tess3D(TessFace))) "
            "RepresentationItem(RiSet(RepresentationItem(RiPointSet))))) "
            "RepresentationItem(RiCurve(Tess3DWire WireEdge)) "
            "RepresentationItem(RiPolyWire(Tess3DWire)) "
            "RepresentationItem(RiCoordinateSystem) RepresentationItem:other)))");
}

TEST_F(ModelWalkTest, WalksTopologyWithEachEdgeOnceAndThenANewTessellation) {
  // Two triangles form a square and share the diagonal 0-2, so six coedges refer to five edges.
  auto& model = AddPolyhedron({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  ASSERT_FALSE(model.tessellation);
  // The last edge, from vertex 3 to vertex 0, loses its start vertex and gets a MultipleVertex as
  // its end, so its visit has one child instead of two.
  auto& edge = Get<Edge>(EdgesOf(model.brepData).back());
  edge.curve = AddLine({0, 1, 0}, {0, 0, 0});
  edge.startVertex = {};
  edge.endVertex = Add<MultipleVertex>();

  ASSERT_EQ(WalkItems({model}), Status::Ok);
  // Text for an edge met for the first time. The second face opens with a bare CoEdge, since its
  // diagonal was already walked in the first face.
  const std::string first = "CoEdge(Edge(UniqueVertex UniqueVertex))";
  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence(PartDefinition(RepresentationItem(RiBrepModel("
            "BrepData(Connex(Shell(Face(Loop(" +
                first + " " + first + " " + first + ")) " + "Face(Loop(CoEdge " + first +
                " CoEdge(Edge(MultipleVertex))))))) "
                "Tess3D(TessFace TessFace))))))");
  // One list per face and one flag per coedge: the single false is the second face's use of the
  // shared diagonal.
  EXPECT_EQ(FindBrepEdgeFlags(model.brepData),
            (BrepEdgeFlags{{true, true, true}, {false, true, true}}));

  // The model began without a tessellation, and the first walk had one computed. The count stays
  // at 1 after a second walk, so the result is reused.
  ASSERT_EQ(WalkItems({model}), Status::Ok);
  EXPECT_EQ(CallCount("KVXRiRepresentationItemComputeTessellation"), 1U);
}

// The part's annotations come first, then its views, then its items, whatever order they were
// assigned in. A reference ends at AnnotationEntity, an annotation without markup ends at
// AnnotationItem, and a plain Markup gets no more specific visit below it.
TEST_F(ModelWalkTest, WalksAnnotationsByType) {
  auto& part = AddPart({Add<Item>()});
  part.views = {Add<MarkupView>()};
  part.annotations = {
      AddAnnotationSet({AddAnnotationSet({AddAnnotation(Add<DatumMarkup>())}), AddAnnotation({})}),
      Add<AnnotationReference>(), AddAnnotation(Add<GdtMarkup>()),
      AddAnnotation(Add<DimensionMarkup>()), AddAnnotation(Add<Markup>())};

  ASSERT_EQ(Walk({AddOccurrence("", part)}), Status::Ok);
  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence(PartDefinition("
            "AnnotationEntity(AnnotationSet(AnnotationEntity(AnnotationSet("
            "AnnotationEntity(AnnotationItem(Markup(MarkupDatum))))) "
            "AnnotationEntity(AnnotationItem))) AnnotationEntity "
            "AnnotationEntity(AnnotationItem(Markup(MarkupGDT))) "
            "AnnotationEntity(AnnotationItem(Markup(MarkupDimension))) "
            "AnnotationEntity(AnnotationItem(Markup)) MarkupView RepresentationItem)))");
}

// Annotations and views are decided separately. "bare" has neither and collects from the whole
// prototype chain, so it shows the markups of both "near" and "far". "near" has its own
// annotation, which keeps out the one from "far", but it still takes over the view.
TEST_F(ModelWalkTest, AnOccurrenceWithoutAnnotationsOrViewsHasThoseOfAllItsPrototypes) {
  auto& far = AddOccurrence("");
  far.annotations = {AddAnnotation(Add<Markup>("far"))};
  far.views = {Add<MarkupView>("far")};
  auto& near = AddInstance("near", far);
  near.annotations = {AddAnnotation(Add<Markup>("near"))};

  recorder.kinds = {VisitKind::ProductOccurrence, VisitKind::Markup, VisitKind::MarkupView};
  ASSERT_EQ(Walk({AddInstance("bare", near), near}), Status::Ok);
  EXPECT_EQ(recorder.trace,
            "ProductOccurrence:bare(Markup:near Markup:far MarkupView:far) "
            "ProductOccurrence:near(Markup:near MarkupView:far)");
}

// The box is entered and closed without children when its body can't be read. The failure stays
// with that item: the walk goes on to the point set and returns Ok.
TEST_F(ModelWalkTest, AFailedItemIsLeftAndTheNextOneWalked) {
  FailFunction("KVXTopoBodyGet");
  ASSERT_EQ(WalkItems({AddBox(), AddPointSet({})}), Status::Ok);
  EXPECT_EQ(recorder.trace,
            "ModelFile(ProductOccurrence(PartDefinition("
            "RepresentationItem(RiBrepModel) RepresentationItem(RiPointSet))))");
}

TEST_F(ModelWalkTest, AnUnreadablePrototypeEndsTheWalkWithoutLeavingTheModelFile) {
  const Entity broken = AddInstance("broken", AddOccurrence(""));
  recorder.onEnter = [&](VisitKind, const HostDataHolder& holder) {
    // The failure is armed once "broken" has been entered, so it hits the reading of its
    // prototype. "broken" and "root" are still closed, but the model file is not, and neither
    // "next" nor "last" is visited.
    if (holder.GetEntity() == broken) FailFunction("KVXAsmProductOccurrenceGet", Status{-7});
  };
  EXPECT_EQ(Walk({AddAssembly("root", {broken, AddOccurrence("next")}), AddOccurrence("last")}),
            Status::Error);
  EXPECT_EQ(recorder.trace, "ModelFile(ProductOccurrence:root(ProductOccurrence:broken)");
}

TEST_F(ModelWalkTest, RingsInTheModelEnd) {
  auto& set = Called("set", AddSet({}));
  // The set can be put into itself only after it exists. Listing it twice checks that both repeats
  // are cut off; the same holds for the annotation set.
  set.items = {set, set};
  auto& notes = Called("notes", AddAnnotationSet({}));
  notes.annotations = {notes, notes};
  auto& first = AddOccurrence("first");
  Entity link = first;
  for (int i = 0; i < 20; ++i) link = AddInstance("", link);
  // Closes a ring of 21 occurrences, "first" and twenty instances, through both kinds of
  // reference. "first" has no annotations and takes over the notes of the last link.
  first.prototype = first.externalData = link;
  Get<Occurrence>(link).annotations = {notes};

  recorder.kinds = {VisitKind::RiSet, VisitKind::AnnotationSet};
  ASSERT_EQ(Walk({first, AddOccurrence("", AddPart({set}))}), Status::Ok);
  EXPECT_EQ(recorder.trace, "AnnotationSet:notes RiSet:set");

  // A ring through sons is treated differently from the others: the walk reports an error instead
  // of quietly stopping at the repeat.
  auto& father = AddAssembly("", {});
  father.sons = {AddAssembly("", {father})};
  EXPECT_EQ(Walk({father}), Status::Error);
}

TEST_F(ModelWalkTest, DepthDoesNotExhaustTheStack) {
  constexpr size_t kDepth = 30000;
  Entity item = AddPointSet({});
  // Nests exactly as many sets as the guard admits, inside the innermost of 30000 occurrences, so
  // both limits are exercised in one walk.
  for (size_t i = 0; i < NestingGuard::kMaxDepth; ++i) item = AddSet({item});
  Entity occurrence = AddOccurrence("", AddPart({item}));
  for (size_t i = 1; i < kDepth; ++i) occurrence = AddAssembly("", {occurrence});

  size_t setCount = 0;
  // The kinds restrict the trace but not onEnter, which still sees every RiSet and can count it.
  recorder.kinds = {VisitKind::PartDefinition};
  recorder.onEnter = [&](VisitKind kind, const HostDataHolder&) {
    if (kind == VisitKind::RiSet && container.GetOccurrenceDepth() == kDepth) ++setCount;
  };
  ASSERT_EQ(Walk({occurrence}), Status::Ok);
  EXPECT_EQ(setCount, NestingGuard::kMaxDepth);

  // One set more than the maximum makes the guard throw, and the exception leaves Walk instead of
  // being turned into a status.
  EXPECT_THROW(Walk({AddOccurrence("", AddPart({AddSet({item})}))}), std::length_error);
}

// A model with something of every sort, for the sweeps.
Entity AddMixedModel() {
  const Entity lines = MarkupWriter().Polyline({{}, {1, 0, 0}});
  auto& block =
      AddDrawingBlock({AddDrawingEntity(lines), AddDrawingEntity(lines, Graphics{.layer = 1})});
  auto& blockOperator = Add<DrawingOperator>();
  blockOperator.tessellation = lines;
  blockOperator.subEntities = {block};
  auto& view = Add<DrawingView>();
  view.blocks = {blockOperator};
  auto& sheet = Add<DrawingSheet>();
  sheet.views = {view};

  auto& triangle = AddTriangle();
  // This translation and the one on the prototype below give the transformation visitor matrices
  // to stack, without which the identity check in the sweep would prove little.
  triangle.coordinateSystem = AddCoordinateSystem(AddTranslation({1, 0, 0}));
  auto& part = AddPart({AddPolyhedron({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}),
                        AddSet({triangle, AddWire({{{}, {1, 0, 0}}})}),
                        AddCurveItem(AddLine({}, {1, 0, 0}))});
  part.drawingModels = {AddDrawingModel({sheet})};
  auto& prototype = AddOccurrence("", part, AddTranslation({0, 1, 0}));
  prototype.annotations = {AddAnnotationSet({AddAnnotation(Add<DatumMarkup>())})};
  prototype.views = {Add<MarkupView>()};
  auto& root = AddAssembly("", {AddInstance("", prototype)});
  // The triangle is now reachable twice, as a reference of the root and as an item in the part's
  // set.
  root.references = {AddReference(triangle)};
  return root;
}

TEST_F(ModelWalkTest, WhicheverHostCallFailsAllIsLeftAndGivenBack) {
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    Reset();
    {
      // The inner block destroys the walk, with its container and recorder, before the ledger is
      // read; otherwise whatever they still hold would count as outstanding.
      RecordedWalk walk;
      const Entity root = AddMixedModel();
      // Armed after the model is built, so that the failure falls into the walk.
      FailNthCall(n);
      const Status status = walk.Walk({root});
      // A failed walk leaves one visit open, the model file, while a walk that got past the
      // failure has closed them all. The matrix stack must be back at identity either way.
      EXPECT_EQ(walk.recorder.open.size(), Failed(status) ? 1U : 0U);
      EXPECT_TRUE(walk.container.Find<TransformationVisitor>()->GetTopMatrix().IsIdentity());
    }
    ASSERT_THAT(Ledger(), testing::IsEmpty());
    // A round in which no failure was injected means the walk needed fewer than n host calls, so
    // every call has had its turn.
    if (InjectedFailures() == 0) break;
  }
}

TEST_F(ModelWalkTest, WhereverAVisitorThrowsAllIsGivenBack) {
  const Entity root = AddMixedModel();
  for (int event = 1;; ++event) {
    try {
      // Declared inside the try block so that unwinding destroys the walk before the handler looks
      // at the ledger.
      RecordedWalk walk;
      // The countdown lives in the lambda itself and starts afresh each round; mutable is needed
      // to decrement it. With event at 3, the third visit entered throws.
      walk.recorder.onEnter = [left = event](VisitKind, const HostDataHolder&) mutable {
        if (--left == 0) throw std::runtime_error("stop");
      };
      ASSERT_EQ(walk.Walk({root}), Status::Ok);
      // Reached once the walk has fewer visits than event. The bound demands at least 40 visits,
      // so that the sweep can't pass on a model that hardly gets walked.
      EXPECT_GT(event, 40);
      break;
    } catch (const std::runtime_error&) {
      ASSERT_THAT(Ledger(), testing::IsEmpty()) << event;
    }
  }
}

}  // namespace
}  // namespace ZR::Testing
