// Exact bounds and selection queries, against brute force over what a viewer would draw.

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <set>

#include "support/near.h"
#include "support/stream_fixture.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using namespace QueryFlags;
using testing::ElementsAre;
using testing::IsEmpty;
using Name = std::pair<uint32_t, uint32_t>;  // A stream include key and an instance key.
using Names = std::vector<Name>;
using Corners = std::vector<Vec3d>;

constexpr uint32_t kHandle = 3;
constexpr uint32_t kAllKinds = kTestTriangles | kTestLines | kTestPoints;

// A point p is inside a plane when Dot(normal, p) + offset is not negative: with min.x = 2 the
// first plane gives x - 2 >= 0. PickAt relies on the order of the six.
std::vector<Plane> PlanesOf(const Box3d& box) {
  return {{{1, 0, 0}, -box.min.x}, {{-1, 0, 0}, box.max.x}, {{0, 1, 0}, -box.min.y},
          {{0, -1, 0}, box.max.y}, {{0, 0, 1}, -box.min.z}, {{0, 0, -1}, box.max.z}};
}

// Straight down from z = 100, in a square tube.
PickQuery PickAt(double x, double y, uint32_t flags = kAllKinds) {
  PickQuery query = {.header = {1, kHandle, flags},
                     .origin = Vec3d{x, y, 100}.As<float>(),
                     .direction = {0, 0, -1}};
  const std::vector<Plane> planes = PlanesOf({{x - 0.01, y - 0.01, 0}, {x + 0.01, y + 0.01, 100}});
  // The plane left out, planes[4], is the floor at z = 0; without it the tube stays open downwards
  // and also finds what lies below the origin.
  query.frustum = {planes[0], planes[1], planes[2], planes[3], planes[5]};
  return query;
}

class QueryTest : public StreamFixture {
 protected:
  void StartAndAttach() {
    Start();
    Ask(RequestKind::Nothing);
  }

  // Of the volume query that waits, or was answered last.
  Names Hits(uint32_t limit = 1000) {
    state->QueueMeshQuery({2, kHandle, limit});
    const std::vector<RawRecord> answer = Ask(RequestKind::Nothing);
    const RawRecord& record = *std::ranges::find(answer, uint32_t{'5'}, &RawRecord::code);
    Names names;
    // Word 1 is the number of hits and the pairs start at word 4, so the second hit is in words 6
    // and 7.
    for (size_t i = 0; i < record.Word(1); ++i)
      names.emplace_back(record.Word(4 + 2 * i), record.Word(5 + 2 * i));
    return names;
  }

  Names HitsIn(const Box3d& box, uint32_t flags = kAllKinds) {
    // The query and the request for its hits are both queued before the single Ask in Hits, so one
    // round answers them together.
    state->QueueConvexQuery({{1, kHandle, flags}, PlanesOf(box)});
    return Hits();
  }

  Box3f Bounds(StreamRequest request) {
    request.kind = RequestKind::ComputeInstanceIncBounding;
    request.requestId = 9;
    const RawRecord record = Ask(request).at(0);
    // The box follows the record's 4-byte code.
    return FieldCursor(std::span(record.bytes).subspan(4)).Read<Box3f>();
  }

  // Holds only for instances of the attached model itself; those of an included model have another
  // include key.
  static Name NameOf(InstanceKey key) { return {kFirstPlacement, key.id}; }
};

// Turned, derived and included meshes, and their triangles as a second viewer has received them.
class SeededSceneTest : public QueryTest {
 protected:
  SeededSceneTest() {
    Fill(model, 30);
    Fill(part, 6);
    part.PrepareStream(1);
    for (int i = 0; i < 3; ++i)
      model.IncludeModel(part, model.InsertMatrix(RandomPlacement().CopyTo3x4()));

    Start();
    StreamUntilIdle();
    for (const Streamed::PlacedInstance& placed : viewer.reader.PlacedInstances()) {
      auto& own = triangles[{placed.includeKey, placed.key}];
      for (const auto& [a, b, c] : placed.triangles)
        own.push_back({LoadVec3(a.data()), LoadVec3(b.data()), LoadVec3(c.data())});
    }
    // The stream starts afresh because queries leave out instances whose mesh the viewer already
    // has. After the full streaming above, they would find nothing.
    StartAndAttach();
  }

  double Random(double range) { return std::uniform_real_distribution(-range, range)(random_); }
  // Braces fix the order of evaluation, so the draws go to x, y and z in turn.
  Vec3d RandomPoint(double range) { return {Random(range), Random(range), Random(range)}; }

  // The instances with a triangle that passes the test.
  Names Where(auto test) const {
    Names names;
    for (const auto& [name, own] : triangles) {
      if (std::ranges::any_of(own, test)) names.push_back(name);
    }
    return names;
  }

  // The fixed seed gives the same scene and the same queries on each run, so a failure can be
  // repeated.
  std::mt19937 random_{11};
  Model part = cache.CreateModel(folder / "part");
  std::map<Name, std::vector<Corners>> triangles;

 private:
  Matrix4 RandomPlacement() {
    const Vec3d angles = RandomPoint(3);
    Matrix4 matrix = Matrix4::FromRotationAngles(angles.x, angles.y, angles.z);
    matrix.Translate(RandomPoint(15));
    return matrix;
  }

  void Fill(Model& into, size_t count) {
    // The second mesh is the first one moved, and it must be stored as derived from it. Instances
    // alternate between the two, so half of them test the path through a derived mesh.
    const MeshKey meshes[] = {into.InsertMesh(TestMesh::Grid(7)),
                              into.InsertMesh(TestMesh::Grid(7).Translated({8, 0, 4}))};
    EXPECT_TRUE(into.Impl().Tables().FindMesh(meshes[1])->IsDerived());
    for (size_t i = 0; i < count; ++i) {
      into.InsertInstance(
          {.mesh = meshes[i % 2], .matrix = into.InsertMatrix(RandomPlacement().CopyTo3x4())});
    }
  }
};

TEST_F(SeededSceneTest, ExactBoundsAreThoseOfThePlacedTriangles) {
  // 30 instances of the model's own and three inclusions of a part with 6 make 30 + 3 * 6 = 48.
  ASSERT_EQ(triangles.size(), 48u);
  Box3d all;
  for (const auto& [name, own] : triangles) {
    Box3d expected;
    for (const Corners& corners : own) {
      for (const Vec3d corner : corners) expected.Merge(corner);
    }
    const Box3f exact =
        Bounds({.incs = {{{name.first, name.second}, {name.first, 999}}}, .exact = true});
    EXPECT_THAT(exact.min, IsNear(expected.min, 1e-4));
    EXPECT_THAT(exact.max, IsNear(expected.max, 1e-4));
    all.Merge(expected);
  }
  const Box3f exact = Bounds({.exact = true}), quick = Bounds({});
  EXPECT_THAT(exact.min, IsNear(all.min, 1e-4));
  EXPECT_THAT(exact.max, IsNear(all.max, 1e-4));
  EXPECT_NE(quick, exact);
  // Taking the componentwise minimum changes nothing only if the quick box reaches at least as far
  // as the exact one. Together with the maximum below, this shows that it encloses it.
  EXPECT_EQ(Min(quick.min, exact.min), quick.min);
  EXPECT_EQ(Max(quick.max, exact.max), quick.max);
}

// No separating axis among the thirteen of a box and a triangle.
bool Overlap(const Box3d& box, const Corners& t) {
  // One normal, three box axes and nine products of an axis with an edge. An edge parallel to an
  // axis gives a zero vector, on which everything projects to 0, so it never separates.
  std::vector<Vec3d> axes = {CrossProduct(t[1] - t[0], t[2] - t[0])};
  for (const Vec3d axis : {Vec3d{1, 0, 0}, Vec3d{0, 1, 0}, Vec3d{0, 0, 1}}) {
    axes.insert(axes.end(), {axis, CrossProduct(axis, t[1] - t[0]), CrossProduct(axis, t[2] - t[1]),
                             CrossProduct(axis, t[0] - t[2])});
  }
  return std::ranges::none_of(axes, [&](Vec3d axis) {
    const auto along = [&](Vec3d point) { return Dot(axis, point); };
    const auto [boxMin, boxMax] = std::ranges::minmax(box.Corners(), {}, along);
    const auto [min, max] = std::ranges::minmax(t, {}, along);
    // minmax returns the corners themselves and not their projections, hence the second call of
    // along. The comparisons are strict, so a triangle that just touches the box counts as
    // overlapping.
    return along(min) > along(boxMax) || along(max) < along(boxMin);
  });
}

TEST_F(SeededSceneTest, ConvexQueriesFindExactlyWhatTouchesThem) {
  size_t hitCount = 0;
  for (int i = 0; i < 60; ++i) {
    // The half sizes stay positive: from 0.1 to 1.9, or from 11.1 to 12.9 for every third box.
    const Vec3d centre = RandomPoint(18),
                half = Vec3d{1, 1, 1} * (i % 3 == 0 ? 12.0 : 1.0) + RandomPoint(0.9);
    const Box3d box = {centre - half, centre + half};
    const Names expected = Where([&](const Corners& t) { return Overlap(box, t); });
    EXPECT_THAT(HitsIn(box), testing::UnorderedElementsAreArray(expected)) << box;
    hitCount += expected.size();
  }
  // Guards against a run in which nearly all boxes are empty and the comparisons prove nothing.
  EXPECT_GT(hitCount, 100u);
}

TEST_F(SeededSceneTest, PicksFindWhatTheRayMeetsNearestFirst) {
  size_t deepest = 0;
  for (int i = 0; i < 60; ++i) {
    // PickAt narrows the origin to float, so the point is rounded first; otherwise the expected
    // hits would belong to a slightly different ray.
    const Vec3d at = RandomPoint(15).As<float>().As<double>();
    std::map<double, Name, std::greater<>> byHeight;
    for (const auto& [name, own] : triangles) {
      double top = -std::numeric_limits<double>::infinity();
      for (const Corners& t : own) {
        const auto area = [&](Vec3d a, Vec3d b) { return CrossProduct(a - at, b - at).z; };
        const Vec3d areas = {area(t[1], t[2]), area(t[2], t[0]), area(t[0], t[1])};
        // Dividing by the sum removes the winding: areas of -1, -1 and -2 become 0.25, 0.25 and
        // 0.5. The point is inside when no weight is negative, and the same weights then give the
        // height there.
        const Vec3d weights = areas / (areas.x + areas.y + areas.z);
        if (Min(weights, {}) == Vec3d{})
          top = std::max(top, Dot(weights, {t[0].z, t[1].z, t[2].z}));
      }
      // Each instance enters once, with its highest triangle. The ray comes down from z = 100, so
      // descending height is nearest first.
      if (std::isfinite(top)) byHeight[top] = name;
    }
    Names expected;
    for (const auto& [height, name] : byHeight) expected.push_back(name);

    state->QueuePickQuery(PickAt(at.x, at.y));
    EXPECT_EQ(Hits(), expected) << at;
    deepest = std::max(deepest, expected.size());
  }
  EXPECT_GE(deepest, 3u);
}

TEST_F(SeededSceneTest, SphereQueriesMissNothingThatTheyTouchAndLeaveWhatIsFar) {
  size_t hitCount = 0;
  for (int i = 0; i < 60; ++i) {
    const Vec3f centre = RandomPoint(18).As<float>();
    const float radius = i % 2 == 0 ? 0.4f : 4;
    // By a fine lattice of each triangle's points.
    const auto comesWithin = [&](double distance) {
      return Where([&](const Corners& t) {
        // A shortcut that skips distant triangles; it holds only as long as no edge is longer than
        // 5.
        if (Length(t[0] - centre.As<double>()) > distance + 5) return false;
        // Steps of 1/16 are exact in binary, so the loops reach u = 1 and the far edge without
        // rounding trouble.
        for (double u = 0; u <= 1; u += 0.0625) {
          for (double v = 0; u + v <= 1; v += 0.0625) {
            if (Length(t[0] + u * (t[1] - t[0]) + v * (t[2] - t[0]) - centre.As<double>()) <=
                distance)
              return true;
          }
        }
        return false;
      });
    };
    state->QueueSphereQuery({{1, kHandle, kAllKinds}, centre, radius});
    const Names hits = Hits();
    // Lattice points lie on the triangle, so each one within the radius is a real touch and must
    // be reported. The lattice can miss a touch between its points, so the upper bound is given
    // 0.3 more.
    EXPECT_THAT(hits, testing::IsSupersetOf(comesWithin(radius)));
    EXPECT_THAT(hits, testing::IsSubsetOf(comesWithin(radius + 0.3)));
    hitCount += hits.size();
  }
  EXPECT_GT(hitCount, 20u);
}

// A triangle at the origin, a line along x at y = 5, and a point at (0, 10, 0).
TestMesh OneOfEach() {
  return {
      .points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 5, 0}, {4, 5, 0}, {0, 10, 0}},
      .record = {.faceElements = {{0, 1, 2}}, .lineElements = {{3, 4}}, .pointElements = {{5}}}};
}

TEST_F(QueryTest, FlagsChooseTheKindsAndHowMuchMustBeInside) {
  // Faces and lines are shown but points are not, which is what the kind filter goes by in the
  // cases below.
  const InstanceKey key =
      model.InsertInstance({.mesh = model.InsertMesh(OneOfEach()),
                            .flags = InstanceFlags::kFacesShown | InstanceFlags::kLinesShown});
  StartAndAttach();
  const Box3d round = {{-1, -1, -1}, {2, 2, 1}}, acrossLine = {{1, 4, -1}, {2, 6, 1}},
              atPoint = {{-1, 9, -1}, {1, 11, 1}};
  const struct {
    Box3d box;
    uint32_t flags;
    bool hits;
  } cases[] = {
      {round, kTestTriangles, true},
      {round, kTestLines | kTestPoints, false},
      {round, kTestTriangles | kWhole, true},
      {round, kTestTriangles | kTestLines | kWhole, false},
      {acrossLine, kAllKinds, true},
      {acrossLine, kTestLines | kWhole, false},
      {atPoint, kAllKinds, true},
      {atPoint, kAllKinds | kKindFilter, false},
      {atPoint, kAllKinds | kKindFilter | kUnfilteredPoints, true},
  };
  for (const auto& c : cases) EXPECT_EQ(HitsIn(c.box, c.flags).size(), c.hits) << &c - cases;

  state->QueuePickQuery(PickAt(2, 5));
  EXPECT_THAT(Hits(), ElementsAre(NameOf(key)));
  // The point at y = 10 is not shown, so the box ends with the line at (4, 5, 0). Once the
  // switches leave only faces, it shrinks to the triangle.
  EXPECT_EQ(Bounds({.onlyFlagged = true, .exact = true}), (Box3f{{0, 0, 0}, {4, 5, 0}}));

  state->SetElementKindSwitches(InstanceFlags::kFacesShown);
  EXPECT_EQ(Bounds({.onlyFlagged = true, .exact = true}), (Box3f{{0, 0, 0}, {1, 1, 0}}));
  EXPECT_THAT(HitsIn(acrossLine, kAllKinds | kKindFilter), IsEmpty());
  EXPECT_THAT(HitsIn(acrossLine, kAllKinds | kKindFilter | kAllowLines), ElementsAre(NameOf(key)));
}

TEST_F(QueryTest, ClipPiecesCutAwayAndTheTransformMoves) {
  const MeshKey mesh = model.InsertMesh(OneOfEach());
  const InstanceKey key = Place(mesh);
  model.InsertInstance({.mesh = mesh,
                        .matrix = model.InsertMatrix(At({0, 0, 9})),
                        .modifiers = 0x4040});  // hidden, and never selected
  StartAndAttach();
  EXPECT_EQ(Bounds({}).max.z, 0);
  EXPECT_EQ(Bounds({.includeHidden = true}).max.z, 9);
  const auto picks = [&](double x, double y, uint32_t flags = kAllKinds) {
    state->QueuePickQuery(PickAt(x, y, flags));
    return Hits().size();
  };

  state->SetClipPieces({{{{1, 0, 0}, -0.5}}});  // all from x = 0.5 on
  // The instance straddles the cut, and each hit is judged at its own place: the triangle and the
  // line are still found at x = 0.25, but not beyond 0.5.
  EXPECT_EQ(picks(0.25, 0.25), 1u);
  EXPECT_EQ(picks(0.75, 0.125), 0u);
  EXPECT_EQ(picks(2, 5), 0u);
  EXPECT_EQ(picks(0.25, 5), 1u);
  EXPECT_EQ(picks(0.75, 0.125, kAllKinds | kIgnoreClipPieces), 1u);

  state->SetClipPieces({});
  state->SetQueryTransform(QueryTransform{
      .instances = {{kFirstPlacement, key.id}}, .offset = {-100, 0, 0}, .instanceScale = 1});
  EXPECT_EQ(picks(0.25, 0.25), 0u);
  // The spot (0.25, 0.25) of the triangle ends up at 0.25 + 2 + 100 = 102.25 and 0.25 + 5 = 5.25.
  EXPECT_EQ(picks(102.25, 5.25), 1u) << "moved by its centre (2, 5, 0) and against the offset";
}

TEST_F(QueryTest, HandlesAreConsumedReleasedAndCancelled) {
  const MeshKey triangle = model.InsertMesh(TestMesh::Triangle());
  const InstanceKey sent = Place(triangle), first = Place(triangle), second = Place(triangle);
  StartAndAttach();
  Ask({.kind = RequestKind::InstanceIdsWithMeshData,
       .ids = {{{Streamed::kFirstAttachedModel, sent.id}}}});
  const auto answers = [&] {
    std::vector<std::vector<uint32_t>> words;
    for (const RawRecord& record : Ask(RequestKind::Nothing)) {
      if (record.code == '4' || record.code == '5') words.push_back(record.Words());
    }
    return words;
  };

  // Without planes nothing is excluded, so the query matches all three instances before those
  // already sent are left out.
  state->QueueConvexQuery({{1, kHandle, kAllKinds}});
  // A limit of 0 takes nothing, so the next call still starts with the first instance. Each hit is
  // handed out only once.
  EXPECT_THAT(Hits(0), IsEmpty());
  EXPECT_THAT(Hits(1), ElementsAre(NameOf(first))) << "the viewer tests what it has itself";
  EXPECT_THAT(Hits(), ElementsAre(NameOf(second)));
  state->QueueQueryRelease(7, kHandle);
  state->QueueMeshQuery({6, kHandle, 1});
  // The release was queued first but is answered last, so the handle still exists for the mesh
  // query and its last word is 0. Asked again after the release, that word is 1.
  EXPECT_THAT(answers(), ElementsAre(ElementsAre('5', 0, 6, 0), ElementsAre('4', 2, 7)));
  state->QueueMeshQuery({6, kHandle, 1});
  EXPECT_THAT(answers(), ElementsAre(ElementsAre('5', 0, 6, 1)));

  state->QueuePickQuery(PickAt(0.25, 0.25));
  state->QueueMeshQuery({6, kHandle, 1});
  state->QueueQueryRelease(7, kHandle);
  state->QueueSphereQuery({{5, kHandle}});
  state->CancelQueries();
  EXPECT_THAT(answers(),
              ElementsAre(ElementsAre('4', 0x80000001, 5), ElementsAre('4', 0x80000002, 7),
                          ElementsAre('5', 0, 6, 1), ElementsAre('4', 1, 1)));

  // The pick's candidates go with their placement.
  state->RequestDetach(kFirstPlacement, 8);
  // This round carries out the detaching; its records are not looked at.
  answers();
  state->QueueMeshQuery({6, kHandle, 1});
  EXPECT_THAT(answers(), ElementsAre(ElementsAre('5', 0, 6, 1)));
}

TEST_F(QueryTest, AMeshOfManyChunksIsMeasuredAndPickedOnlyOnceItIsWanted) {
  const InstanceKey key = Place(model.InsertMesh(TestMesh::Grid(260)));
  Start(StreamControlFlags::kSynchronous | StreamControlFlags::kStreamInstancesOnDemand);
  Ask(RequestKind::Nothing);
  const InstanceEntry& instance = *Tables().instances.Find(key);
  // The test means something only if the grid was split into several levels.
  ASSERT_GT(Tables().FindMesh(instance.mesh)->levels.size(), 1u);
  EXPECT_EQ(Bounds({.exact = true}), instance.box);
  EXPECT_EQ(viewer.reader.RecordsOf('b').back().Word(7), instance.streamWeight);

  const PickQuery pick =
      PickAt(instance.box.max.x - 0.25, instance.box.max.y - 0.5, kAllKinds | kOnlyWanted);
  state->QueuePickQuery(pick);
  EXPECT_THAT(Hits(), IsEmpty());
  state->SetInstancesWanted(true);
  // The first pick was already answered with nothing, so it has to be queued again once instances
  // are wanted.
  state->QueuePickQuery(pick);
  EXPECT_THAT(Hits(), ElementsAre(NameOf(key)));
}

TEST_F(QueryTest, AMeshThatCannotBeReadDoesNotCountAndIsLogged) {
  Place(model.InsertMesh(TestMesh::Triangle()));
  StartAndAttach();
  // From here on reading the mesh file fails. Exact bounds need the triangles and come back
  // invalid, while the plain ones can still be given.
  disk.Inject({.fileName = "_stream_meshes.zrd", .fromThenOn = true});
  EXPECT_FALSE(Bounds({.exact = true}).IsValid());
  EXPECT_TRUE(Bounds({}).IsValid());
  EXPECT_THAT(sink.Messages(),
              testing::Contains("Failed to extract mesh data from MeshID: (4294967293,1)"));
}

}  // namespace
}  // namespace ZR::Store
