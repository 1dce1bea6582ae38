/*
 * Checks when an inserted mesh is stored as a mere reference to an earlier one, that is, as a base
 * key and a matrix without a payload. The digest finds the candidates, and MeshMatchesRigidly then
 * decides, using the motion that takes the stored points to the new ones. An equal digest is thus
 * needed but not enough. The tests cover both steps alone and together, and also what becomes of
 * derived meshes when their base is replaced.
 */
#include <xxhash.h>

#include <functional>

#include "store/payload/payloads.h"
#include "store/sharing/mesh_matching.h"
#include "support/model_fixture.h"
#include "support/near.h"
#include "support/packed.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;

class MeshSharingTest : public ModelFixture {
 protected:
  // Returns a reference into the model's tables. Tests that go on inserting or reopening copy the
  // entry instead of holding on to it.
  const MeshEntry& Insert(const TestMesh& mesh) {
    return *Tables().FindMesh(model.InsertMesh(mesh));
  }

  // Whether a viewer, following base and matrix, would draw the mesh's points.
  void ExpectToShow(MeshKey key, const TestMesh& mesh) {
    const MeshEntry& entry = *Tables().FindMesh(key);
    MeshPayload stored;
    // Goes back one step only: the base of a derived mesh must have a payload itself. The matrix
    // is taken from the mesh's own entry in either case.
    ASSERT_TRUE(ReadMeshPayload(
        model.Impl(), entry.IsDerived() ? *Tables().FindMesh(entry.base) : entry, stored));
    ASSERT_EQ(stored.points.size(), mesh.points.size());
    const Matrix4 matrix = Matrix4::From3x4(Tables().GetMatrix(entry.matrix));
    for (size_t i = 0; i < mesh.points.size(); ++i) {
      ASSERT_THAT(mesh.points[i],
                  IsNear(matrix.TransformPoint(stored.points[i].As<double>()), 1e-3));
    }
  }

  const TestMesh grid = TestMesh::Grid(10);
};

TEST_F(MeshSharingTest, CopiesAreStoredWithoutPayload) {
  const MeshKey base = Insert(grid).key;
  // Measured after the first mesh; neither copy may make the file grow.
  const uint64_t payloadSize = model.Impl().Files().meshes.Size();
  const MeshEntry same = Insert(grid);
  EXPECT_EQ(same.base, base);
  EXPECT_EQ(same.matrix, kIdentityMatrix);

  // The second copy must find its base among what was read from disk, not just among the meshes of
  // this session.
  Reopen();
  const MeshEntry moved = Insert(grid.Translated({16, 0, 0}));
  EXPECT_EQ(moved.base, base);
  EXPECT_EQ(moved.payloadOffset, kNoOffset);
  // A derived mesh has no digest, so it is not itself found as a base for others.
  EXPECT_EQ(moved.digest, 0);
  // The box is that of the moved mesh: x runs from 0 + 16 to 9 + 16.
  EXPECT_EQ(moved.box, (Box3f{{16, 0, 0}, {25, 9, 3}}));
  ExpectToShow(moved.key, grid.Translated({16, 0, 0}));
  EXPECT_EQ(model.Impl().CountDerivedMeshes(base), 2);
  EXPECT_EQ(model.Impl().Files().meshes.Size(), payloadSize);

  Close();
  // Reopening closes the model too, and each session reports only its own duplicates, so the
  // message comes twice with 1 and not once with 2.
  EXPECT_THAT(sink.Messages(), Contains("Mesh duplicates found : 1").Times(2));
}

TEST_F(MeshSharingTest, ATurnedCopyIsSharedOnlyIfItsNormalsTurnedToo) {
  // Turning about (1, 1, 1) keeps the signature.
  const Matrix4 turn = Matrix4::FromAxes({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {5, -3, 8});
  TestMesh flat = grid;
  // With its points in one plane the mesh has no fourth reference point, and the triangle alone
  // must settle the motion.
  for (Vec3f& point : flat.points) point.z = 0;

  for (const TestMesh& mesh : {grid, flat}) {
    const MeshKey base = Insert(mesh).key;
    TestMesh turned = mesh.Transformed(turn);
    const MeshEntry entry = Insert(turned);
    EXPECT_EQ(entry.base, base);
    ExpectToShow(entry.key, turned);

    // The points still fit the turn but the normals do not, so sharing would change the shading.
    turned.normals = mesh.normals;
    EXPECT_FALSE(Insert(turned).IsDerived());
  }
}

TEST_F(MeshSharingTest, NoSinglePointOrNormalMayDiffer) {
  const TestMesh small = TestMesh::Grid(6);
  MeshPayload stored;
  ASSERT_TRUE(ReadMeshPayload(model.Impl(), Insert(small), stored));
  // Calls the comparison directly, so that a differing digest cannot hide a point it fails to
  // check.
  const auto matches = [&](const TestMesh& mesh) {
    return MeshMatchesRigidly(stored, mesh, *PickReferencePoints(mesh.points, 1, 34)).has_value();
  };
  const TestMesh copy = small.Translated({4, 0, 0});
  ASSERT_TRUE(matches(copy));

  for (size_t i = 0; i < copy.points.size(); ++i) {
    // Going through the normals with the same index relies on the mesh having one normal for each
    // point.
    for (const auto array : {&TestMesh::points, &TestMesh::normals}) {
      TestMesh changed = copy;
      (changed.*array)[i] += {.125f, -.125f, 0};
      EXPECT_FALSE(matches(changed)) << i;
    }
  }
}

TEST_F(MeshSharingTest, AMovedFirstPointIsSeenThoughTheDigestIsTheSame) {
  TestMesh mesh = grid;
  mesh.points[0] = {4, 4, 1};  // well inside, so that it is no reference point
  const uint64_t digest = Insert(mesh).digest;
  // The sum of the coordinates stays 4 + 4 + 1 = 4.5 + 3.5 + 1 = 9 and the digest does not change,
  // so only the comparison of the points can tell the two meshes apart.
  mesh.points[0] = {4.5, 3.5, 1};
  const MeshEntry moved = Insert(mesh);
  EXPECT_EQ(moved.digest, digest);
  EXPECT_FALSE(moved.IsDerived());
}

TEST_F(MeshSharingTest, EverythingButTheMaterialsMustAgree) {
  TestMesh mesh = grid;
  mesh.uvs = {{1, 2}};
  mesh.values = {3};
  mesh.record.pointElements = {{1}, {2}};
  MeshPayload stored;
  ASSERT_TRUE(ReadMeshPayload(model.Impl(), Insert(mesh), stored));

  // Each change leaves the points alone and must be noticed twice, by the digest and by the
  // comparison.
  const std::function<void(TestMesh&)> changes[] = {
      [](TestMesh& m) { m.uvs[0].v = 5; },
      [](TestMesh& m) { m.values[0] = 5; },
      [](TestMesh& m) { m.normals.pop_back(); },
      [](TestMesh& m) { m.record.flags = 6; },
      [](TestMesh& m) { m.record.faceElements.Indices()[0] = 5; },
      [](TestMesh& m) { m.record.lineElements = {{}}; },
      [](TestMesh& m) {
        // The same indices 1 and 2 in the same number of elements, only divided differently.
        m.record.pointElements = {{1, 2}, {}};
      },
      [](TestMesh& m) { m.record.faceElementBits = {3}; },
  };
  for (const auto& change : changes) {
    TestMesh changed = mesh;
    change(changed);
    // The pointer difference is the index of the change, printed to show which one failed.
    EXPECT_NE(MeshDigest(changed), MeshDigest(mesh)) << &change - changes;
    EXPECT_FALSE(MeshMatchesRigidly(stored, changed, *PickReferencePoints(mesh.points, 0, 9)))
        << &change - changes;
  }

  // Materials belong to the entry and not to the shared payload, so a recoloured copy is derived
  // and keeps its own material.
  mesh.record.faceMaterial = model.InsertColourMaterial({});
  const MeshEntry recoloured = Insert(mesh);
  EXPECT_TRUE(recoloured.IsDerived());
  EXPECT_EQ(recoloured.materials[0], mesh.record.faceMaterial);
}

TEST(MeshDigestTest, IsTheHashOfTheSignatureAndTheStructure) {
  const TestMesh mesh{.points = {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}},
                      .normals = {{0, 0, 1}},
                      .uvs = {{5, 6}},
                      .values = {7, 8},
                      .record = {.faceElements = {{0, 1}, {}}, .faceElementBits = {9}, .flags = 6}};
  // The signature is -3 / (3 + 1) x 100000.
  const Bytes fed = Packed(-75000, 3, 1, 1, 2, 5.f, 6.f, 7, 8, 1, Bytes{9}, 0, 0, 6,  //
                           2, 2, 0, 1, 0, 0, 0);
  EXPECT_EQ(MeshDigest(mesh), XXH64(fed.data(), fed.size(), 0x8D06F00D));
}

TEST_F(MeshSharingTest, SmallAndStraightMeshesAreNeverShared) {
  TestMesh mesh = grid;
  // Sharing starts at 32 points. A digest of 0 marks a mesh that is not looked up.
  mesh.points.resize(31);
  EXPECT_EQ(Insert(mesh).digest, 0);
  mesh.points.push_back({});
  EXPECT_NE(Insert(mesh).digest, 0);

  for (Vec3f& point : mesh.points) point = {point.x, 0, 0};
  EXPECT_EQ(Insert(mesh).digest, 0);

  // A slanted line has extent on all axes, but nothing to build a frame from.
  for (Vec3f& point : mesh.points) point = {point.x, point.x, point.x};
  EXPECT_NE(Insert(mesh).digest, 0);
  // The first slanted mesh gets a digest, as nothing has been compared yet. The second finds it,
  // but no frame can be built, so it is stored in full and with digest 0.
  const MeshEntry again = Insert(mesh);
  EXPECT_EQ(again.digest, 0);
  EXPECT_FALSE(again.IsDerived());
}

TEST_F(MeshSharingTest, ADigestOfSixMeshesIsNoLongerSearched) {
  TestMesh mesh = grid;
  for (int stored = 1; stored <= 6; ++stored) {
    // Each round adds one more mesh with the same digest and then a copy of it. The copy is found
    // while up to five such meshes are stored, and no longer with the sixth. Derived copies do not
    // count: by the fifth round there are already four of them.
    mesh.points[33].x += .125f;
    ASSERT_FALSE(Insert(mesh).IsDerived());
    EXPECT_EQ(Insert(mesh).IsDerived(), stored < 6);
  }
}

TEST_F(MeshSharingTest, ReplacingABaseKeepsItsDerivedMeshes) {
  const MeshKey base = Insert(grid).key;
  const MeshKey kept = Insert(grid.Translated({16, 0, 0})).key;
  const MeshKey replaced = Insert(grid.Translated({32, 0, 0})).key;
  model.ReplaceMesh(replaced, TestMesh::Triangle());
  EXPECT_EQ(model.Impl().CountDerivedMeshes(base), 1);

  const TestMesh other = TestMesh::Grid(7);
  model.ReplaceMesh(base, other);
  // The old shape of the base moves to the next free key after 1, 2 and 3. The mesh still derived
  // from it is pointed there, and later copies find it there as well.
  const MeshKey hidden{4};
  EXPECT_EQ(model.Impl().CountDerivedMeshes(base), 0);
  EXPECT_EQ(model.Impl().CountDerivedMeshes(hidden), 1);
  EXPECT_EQ(Insert(grid).base, hidden);

  Reopen();
  ExpectToShow(base, other);
  ExpectToShow(kept, grid.Translated({16, 0, 0}));
  ExpectToShow(replaced, TestMesh::Triangle());
}

TEST_F(MeshSharingTest, NoMeshIsDerivedFromItselfOrTheDefaultMesh) {
  model.ReplaceMesh(kEmptyMesh, grid);
  const TestMesh moved = grid.Translated({16, 0, 0});
  const MeshKey key = Insert(moved).key;
  ExpectToShow(key, moved);
  // The new shape is a moved copy of the mesh's own old one. Deriving it from that would leave the
  // key referring to itself, with no payload behind it.
  model.ReplaceMesh(key, grid);
  Reopen();
  ExpectToShow(key, grid);
}

TEST(MeshMatchingTest, ReferencePointsSpanTheMesh) {
  // Points 3 and 4 both lie 5 away from the line through 0 and 1, and points 5 and 6 both 2 away
  // from the plane z = 0. The earlier of each pair is picked. Without the last two points the mesh
  // is flat and has no apex.
  const std::vector<Vec3f> points{{0, 0, 0},  {9, 0, 0},  {4, 1, 0}, {8, 5, 0},
                                  {8, -5, 0}, {3, 1, -2}, {3, 1, 2}};
  const ReferencePoints reference = *PickReferencePoints(points, 0, 1);
  EXPECT_THAT(reference.triangle, ElementsAre(1, 0, 3));
  EXPECT_EQ(reference.apex, 5);
  EXPECT_EQ(PickReferencePoints(std::span(points).first(5), 0, 1)->apex, std::nullopt);
}

TEST(MeshMatchingTest, PointsOnALineStillGetAPlane) {
  // The second and third points are (1, 2, 3) and (2, 4, 6) away from the first, so their cross
  // product is zero and cannot be normalised. The result must still be a unit normal of a plane
  // through the points.
  const Plane plane = TriangleNormal({1, 0, 0}, {2, 2, 3}, {3, 4, 6});
  EXPECT_NEAR(Length(plane.normal), 1, 1e-6);
  EXPECT_NEAR(Dot(plane.normal, {3, 4, 6}) + plane.offset, 0, 1e-5);
}

}  // namespace
}  // namespace ZR::Store
