/*
 * Mesh blobs are built by hand, word by word, and parsed in two forms: one with shared vertices
 * and indices, and one with a chunk of corners for each kind. Both describe the same line and
 * point, so one set of expectations serves them. The parameters of the two builders falsify single
 * counts, sizes or codes, and a refused blob must leave no vertices behind.
 */
#include "stream/query/mesh_blob.h"

#include "support/near.h"
#include "support/packed.h"

namespace ZR::Store {
namespace {

using testing::ElementsAre;
using Testing::Packed;

constexpr Vec3f kA = {1, 2, 3}, kB = {4, 5, 6};
constexpr uint32_t kWithValues = 0x40000000;

// Two vertices with a value each, for one line and one point.
Bytes Indexed(uint32_t vertexCount, uint32_t lineIndexCount, uint16_t lastIndex) {
  // The line's indices are 1 and 0, so its corners come out as kB, kA. The 0xFFFF at the end would
  // be out of range if it were read as an index.
  return Packed(uint32_t{'Q'}, 1, kWithValues, vertexCount, 0, lineIndexCount, 1, 0, 1, 1, kA, 0,
                kB, 0, uint16_t{1}, uint16_t{0}, lastIndex, uint16_t{0xFFFF});
}

Bytes Unindexed(uint32_t lineCount, uint32_t elementCount, uint32_t chunkCode, uint32_t chunkSize) {
  return Packed(uint32_t{'R'}, 1, 0, 0, lineCount, 1, 0, elementCount, 0, 0, 0, 0, 2,
                0,  // one element
                uint32_t{'r'}, 1, 24, kB, kA, chunkCode, 1, chunkSize, kB);
}

TEST(MeshBlob, BothFormsGiveTheirCornersByKind) {
  ParsedMesh mesh;
  // The same mesh takes each blob in turn, so a parse has to replace what the one before it left.
  for (const Bytes& blob : {Indexed(2, 2, 1), Unindexed(2, 1, 'r', 12)}) {
    ASSERT_TRUE(ParseMeshBlob(blob, mesh));
    EXPECT_TRUE(mesh.OfKind(0).empty());
    EXPECT_THAT(mesh.OfKind(1), ElementsAre(kB.As<double>(), kA.As<double>()));
    EXPECT_THAT(mesh.OfKind(2), ElementsAre(kB.As<double>()));
  }
  EXPECT_TRUE(ParseMeshBlob({}, mesh));
  EXPECT_TRUE(mesh.vertices.empty());
}

TEST(MeshBlob, CountsAndIndicesThatTheBytesDoNotBearOutFail) {
  // Some counts are chosen to wrap in 32 bits: 0x10000000 vertices of 16 bytes give 0, and
  // 0x15555556 corners of 12 bytes give 8. A check done in 32 bits would let them pass.
  const Bytes cases[] = {Indexed(2, 2, 2),
                         Indexed(0x10000000, 2, 1),
                         Indexed(2, 0xFFFFFFFF, 1),
                         Unindexed(4, 1, 'r', 12),
                         Unindexed(2, 0x15555556, 'r', 12),
                         Unindexed(2, 1, 'Q', 12),
                         Unindexed(2, 1, 'r', 24),
                         Unindexed(2, 1, 'r', 8),
                         Packed(uint32_t{'r'}, 1, 0),
                         {'Q'}};
  for (const Bytes& blob : cases) {
    ParsedMesh mesh;
    EXPECT_FALSE(ParseMeshBlob(blob, mesh)) << &blob - cases;
    EXPECT_TRUE(mesh.vertices.empty());
  }
}

}  // namespace
}  // namespace ZR::Store
