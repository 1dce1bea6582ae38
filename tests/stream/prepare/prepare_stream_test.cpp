/*
 * Prepares models for streaming in a temporary folder and checks what is left in the tables, the
 * bounding tree and the files. PrepareStream packs meshes and images into blobs, measures the
 * instances and builds a tree of those that have something to show; ReadBack and ListedInstances
 * fetch these results from the open model. Reopen drops the model and its cache, so what a test
 * sees after it has come from disk. The fixture's file system counts operations and injects
 * failures.
 */
#include "stream/prepare/prepare_stream.h"

#include <gmock/gmock.h>

#include <bit>
#include <filesystem>
#include <numeric>
#include <random>

#include "store/model_impl.h"
#include "stream/bounding/bounding_tree.h"
#include "stream/prepare/level_blob.h"
#include "support/faulty_file_system.h"
#include "support/near.h"
#include "support/recording_sink.h"
#include "support/stream_geometry.h"
#include "support/temp_folder.h"
#include "support/thrown_text.h"
#include "zr/store/cache.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

constexpr uint32_t kDefaultMode = 1;
constexpr Vec3f kTetrahedron[] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};

class PrepareStreamTest : public testing::Test {
 protected:
  ModelTables& Tables() { return model_.Impl().Tables(); }
  const MeshEntry& Mesh(MeshKey key) { return *Tables().FindMesh(key); }
  const InstanceEntry& Instance(InstanceKey key) { return *Tables().instances.Find(key); }
  std::string PathOf(const char* name) const { return directory_ + '/' + name; }

  void Reopen(bool readOnly = false) {
    // The old model and cache go before the folder is opened again, so that nothing held in memory
    // can take the place of the files. Keys stay usable across the call.
    model_ = {};
    cache_ = Cache::Create(&sink_, &fileSystem_);
    model_ = cache_.CreateModel(directory_, readOnly);
  }

  // Unused points make the mesh large enough for a shifted copy to be derived from it.
  MeshKey InsertTetrahedron(Vec3f shift = {}) {
    std::vector<Vec3f> points;
    for (const Vec3f point : kTetrahedron) points.push_back(point + shift);
    points.resize(32, shift);
    return model_.InsertMesh({.points = points, .faceElements = {{0, 2, 1, 0, 1, 3, 0, 3, 2}}});
  }

  // Scattered points are random bits, which don't compress. The others all lie at the origin.
  MeshKey InsertCloud(uint32_t count, bool scattered) {
    std::mt19937 random(1);
    const auto coordinate = [&] {
      const auto number = std::bit_cast<float>(static_cast<uint32_t>(random()));
      return scattered && std::isfinite(number) ? number : 0;
    };
    std::vector<Vec3f> points(count);
    for (Vec3f& point : points) point = {coordinate(), coordinate(), coordinate()};
    std::vector<uint32_t> indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    MeshRecord mesh{.points = points};
    mesh.pointElements.Add(indices);
    return model_.InsertMesh(mesh);
  }

  std::optional<Streamed::Geometry> ReadBack(std::span<const MeshBlobEntry> levels) {
    Bytes scratch;
    Bytes blobs;
    // A failed read must leave no partial output, not even blobs that were read before the bad
    // one.
    if (!ReadStreamBlob(levels, model_.Impl().Files().streamMeshReader, scratch, blobs)) {
      EXPECT_THAT(blobs, IsEmpty());
      return std::nullopt;
    }
    return Streamed::DecodeLevelBlobs(blobs);
  }

  // Keys come in the order of the visit, which tests compare. The tree has to exist: for a model
  // without instances FindBoundingTree gives null.
  std::vector<InstanceKey> ListedInstances() {
    std::vector<InstanceKey> keys;
    FindBoundingTree(model_.Impl())->root.Visit([&](const BoundingTreeNode& node, uint64_t) {
      for (const InstanceEntry* instance : node.instances) keys.push_back(instance->key);
    });
    return keys;
  }

  // Members are destroyed from the last to the first, so the model and the cache go while the sink
  // and the file system they were given pointers to still exist, and the folder goes last.
  TempFolder folder_;
  const std::string directory_ = folder_ / "model";
  RecordingSink sink_;
  FaultyFileSystem fileSystem_;
  Cache cache_ = Cache::Create(&sink_, &fileSystem_);
  Model model_ = cache_.CreateModel(directory_);
};

TEST_F(PrepareStreamTest, MeasuresInstancesThroughSelectorsAndDerivedMeshes) {
  const MeshKey base = InsertTetrahedron();
  const MeshKey derived = InsertTetrahedron({10, 0, 0});
  ASSERT_TRUE(Mesh(derived).IsDerived());
  const MeshKey selector = model_.InsertMeshSelector(std::array{derived, kEmptyMesh});
  const MatrixKey quarterTurn = model_.InsertMatrix({0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 5});
  const InstanceKey plain = model_.InsertInstance({.mesh = base});
  const InstanceKey withoutData = model_.InsertInstance({.mesh = kEmptyMesh});
  const InstanceKey withoutMatrix = model_.InsertInstance({.mesh = base, .matrix = MatrixKey{99}});
  // The selector leads to the derived mesh, whose x runs from 10 to 11. The turn maps x to y and y
  // to -x, and the shift adds 5 to z, so the box becomes (-2,10,5) to (0,11,8).
  const InstanceKey turned = model_.InsertInstance({.mesh = selector, .matrix = quarterTurn});
  model_.PrepareStream(kDefaultMode);

  // The 120 bytes are 40 of header, 48 for four positions, 20 for nine 16-bit indices with
  // padding, and 12 for one element.
  EXPECT_THAT(Mesh(base).levels, ElementsAre(MeshBlobEntry{0, 120, MeshBlobKind::Indexed}));
  EXPECT_EQ(Mesh(base).elementKinds, 1u);
  // A derived mesh has no blob of its own, whereas a single empty entry marks a mesh that was
  // handled and yielded nothing.
  EXPECT_THAT(Mesh(derived).levels, IsEmpty());
  EXPECT_THAT(Mesh(kEmptyMesh).levels, ElementsAre(MeshBlobEntry{}));
  EXPECT_EQ(Instance(plain).box, (Box3f{{0, 0, 0}, {1, 2, 3}}));
  EXPECT_EQ(Instance(plain).streamWeight, 1u);
  EXPECT_THAT(Instance(turned).box.min, IsNear({-2, 10, 5}));
  EXPECT_THAT(Instance(turned).box.max, IsNear({0, 11, 8}));
  EXPECT_EQ(Instance(withoutData).box, Box3f{});
  EXPECT_EQ(Instance(withoutMatrix).box, Box3f{});
  EXPECT_THAT(ListedInstances(), ElementsAre(plain, turned));
  EXPECT_THAT(FindBoundingTree(model_.Impl())->RootBox().max, IsNear({1, 11, 8}));
  EXPECT_THAT(sink_.Messages(), Contains(MatchesRegex("preparing stream took [0-9]+ ms")));
  EXPECT_FALSE(model_.Impl().IsDirty());
  EXPECT_EQ(model_.Impl().UnreadableDataCount(), 0u);

  const std::vector<RawRecord> digest = SplitDigest(ReadFile(PathOf(kDigestFileName)));
  // The digest holds four instances although the tree lists two: those with an empty mesh or an
  // unknown matrix are missing from the tree, not from the digest.
  EXPECT_EQ(std::ranges::count(digest, uint32_t{'I'}, &RawRecord::code), 4);
}

TEST_F(PrepareStreamTest, OfEqualCoordinatesTheModelBoxTakesTheLater) {
  const Box3f positive{{0, 0, 0}, {0, 0, 0}}, negative{{-0.f, -0.f, -0.f}, {-0.f, -0.f, -0.f}};
  const MeshKey mesh = InsertTetrahedron();
  for (const Box3f& box : {positive, negative}) {
    // A box that is already set isn't measured again; otherwise the root would reach (1,2,3). Zero
    // and minus zero compare equal, so the sign bit is what tells whose coordinate was kept.
    Tables().instances.Find(model_.InsertInstance({.mesh = mesh}))->box = box;
  }
  model_.PrepareStream(kDefaultMode);
  const Box3f root = FindBoundingTree(model_.Impl())->RootBox();
  for (const float coordinate :
       {root.min.x, root.min.y, root.min.z, root.max.x, root.max.y, root.max.z})
    EXPECT_TRUE(std::signbit(coordinate));
}

TEST_F(PrepareStreamTest, AReopenedModelReadsItsTreeAndPacksNothingAgain) {
  const MeshKey mesh = InsertTetrahedron();
  const InstanceKey instance = model_.InsertInstance({.mesh = mesh});
  model_.InsertGreyImage(1, 1, Bytes{7});
  model_.PrepareStream(kDefaultMode);

  Reopen();
  fileSystem_.Reset();
  model_.PrepareStream(kDefaultMode);
  EXPECT_EQ(fileSystem_.OperationCount(FileOperation::Write), 0u);
  EXPECT_EQ(Instance(instance).box, (Box3f{{0, 0, 0}, {1, 2, 3}}));
  EXPECT_EQ(ReadBack(Mesh(mesh).levels).value().vertices.size(), 4u);

  const InstanceKey later = model_.InsertInstance({.mesh = mesh});
  model_.PrepareStream(kDefaultMode);
  EXPECT_THAT(ListedInstances(), ElementsAre(instance, later));
  EXPECT_EQ(ReadFile(PathOf(kStreamMeshesFileName)).size(), 120u);
}

TEST_F(PrepareStreamTest, AStoredTreeThatNamesAnUnknownInstanceIsCorrupt) {
  model_.InsertInstance({.mesh = InsertTetrahedron()});
  model_.PrepareStream(kDefaultMode);
  // Offset of the first instance id in the tree file. Its low byte becomes 77, while the model has
  // a single instance with another id.
  constexpr size_t kFirstInstanceKey = 60;
  Bytes file = ReadFile(PathOf(kStreamBoundingFileName));
  file[kFirstInstanceKey] = 77;
  WriteFile(PathOf(kStreamBoundingFileName), file);

  Reopen();
  EXPECT_EQ(ThrownText([&] { model_.PrepareStream(kDefaultMode); }),
            "File corrupt: " + PathOf(kStreamBoundingFileName));
}

TEST_F(PrepareStreamTest, AModelWithoutInstancesGetsNoTreeAndNoBlobs) {
  const MeshKey mesh = InsertTetrahedron();
  model_.PrepareStream(kDefaultMode);
  EXPECT_EQ(FindBoundingTree(model_.Impl()), nullptr);
  EXPECT_THAT(Mesh(mesh).levels, IsEmpty());
  EXPECT_THAT(sink_.Messages(), Contains("PrepareStream seems invalid - possible empty Model?"));
}

TEST_F(PrepareStreamTest, AReadOnlyModelIsRefusedOrBuiltInMemoryOnly) {
  const MeshKey mesh = InsertTetrahedron();
  model_.InsertInstance({.mesh = mesh});
  const ImageKey image = model_.InsertGreyImage(1, 1, Bytes{7});
  Reopen(/*readOnly=*/true);
  EXPECT_EQ(ThrownText([&] { model_.PrepareStream(kDefaultMode); }),
            "Attempted to modify a read only model.");
  EXPECT_EQ(ThrownText([] { Model().PrepareStream(kDefaultMode); }), "Used an invalid Model");

  fileSystem_.Reset();
  // Called directly, the build doesn't refuse a read-only model and keeps its results in memory.
  // The mesh and the image each get an empty entry, and an instance whose mesh has no blob isn't
  // listed.
  BuildStreamData(model_.Impl(), /*quiet=*/true, CompressionMode::Default);
  EXPECT_EQ(fileSystem_.OperationCount(FileOperation::Write), 0u);
  EXPECT_THAT(Mesh(mesh).levels, ElementsAre(MeshBlobEntry{}));
  EXPECT_THAT(Tables().images.Find(image)->levels, ElementsAre(ImageBlobEntry{}));
  EXPECT_THAT(ListedInstances(), IsEmpty());
  EXPECT_THAT(sink_.Messages(), testing::Not(Contains(testing::StartsWith("preparing"))));
}

TEST_F(PrepareStreamTest, LargeMeshesReadBackWhetherOrNotTheirChunksCompress) {
  // Both sizes exceed the 65535 vertices up to which a mesh is indexed, so the meshes are cut into
  // chunks of 10922 positions. 65536 is 6 * 10922 + 4, and the rest of 4 joins the sixth chunk,
  // which with the header makes seven levels.
  const MeshKey even = InsertCloud(65536, /*scattered=*/false);
  const MeshKey scattered = InsertCloud(65537, /*scattered=*/true);
  const InstanceKey instance = model_.InsertInstance({.mesh = even});
  model_.PrepareStream(kDefaultMode);

  constexpr uint32_t kWholeChunk = 12 + 10922 * 12;
  ASSERT_EQ(Mesh(even).levels.size(), 7u);
  EXPECT_EQ(Mesh(even).levels[0].kind, MeshBlobKind::Header);
  EXPECT_EQ(Mesh(even).levels[1].kind, MeshBlobKind::Chunk);
  // 65536 positions of 12 bytes are 768 KiB, the size when unpacked. The points are all zero and
  // compress so far that the weight below is still 1.
  EXPECT_EQ(Mesh(even).streamSizeKiB, 6 * 128u);
  EXPECT_EQ(Mesh(even).elementKinds, 4u);
  EXPECT_EQ(Instance(instance).streamWeight, 1u) << "the weight is that of the stored bytes";
  EXPECT_EQ(Mesh(scattered).levels.at(1).size, kWholeChunk);
  EXPECT_EQ(ReadBack(Mesh(even).levels).value().vertices.size(), 65536u);
  EXPECT_EQ(ReadBack(Mesh(scattered).levels).value().vertices.size(), 65537u);

  const MeshBlobEntry header = Mesh(even).levels[0];
  const MeshBlobEntry block = Mesh(even).levels[1];
  // After an intact header, the second entry is in turn empty, of no length, starting inside the
  // block, cut short by 8 bytes, and far behind the end of the file.
  for (const MeshBlobEntry& damaged :
       {MeshBlobEntry{}, MeshBlobEntry{block.offset, 0}, MeshBlobEntry{block.offset + 4, 8},
        MeshBlobEntry{block.offset, block.size - 8}, MeshBlobEntry{1u << 30, 8}}) {
    EXPECT_FALSE(ReadBack(std::array{header, damaged}));
  }
}

TEST_F(PrepareStreamTest, AMeshWithABadIndexIsReportedAndLeftOut) {
  const MeshKey bad = model_.InsertMesh({.points = kTetrahedron, .faceElements = {{0, 1, 4}}});
  model_.InsertInstance({.mesh = bad});
  const InstanceKey good = model_.InsertInstance({.mesh = InsertTetrahedron()});
  model_.PrepareStream(kDefaultMode);
  EXPECT_THAT(Mesh(bad).levels, ElementsAre(MeshBlobEntry{}));
  EXPECT_THAT(ListedInstances(), ElementsAre(good));
  EXPECT_THAT(sink_.Messages(), Contains(MatchesRegex("Invalid indices in MeshId .* , 1.")));
}

TEST_F(PrepareStreamTest, PayloadsThatCannotBeReadAreLeftOutAndCounted) {
  const MeshKey mesh = InsertTetrahedron();
  model_.InsertInstance({.mesh = mesh});
  const ImageKey image = model_.InsertGreyImage(1, 1, Bytes{7});
  Reopen();
  // The files are cut while the model is open, so opening succeeds and the missing last byte shows
  // only when the payloads are read. One mesh and one image make the count of 2.
  for (const char* name : {kMeshesFileName, kImagesFileName}) {
    std::filesystem::resize_file(PathOf(name), std::filesystem::file_size(PathOf(name)) - 1);
  }
  model_.PrepareStream(kDefaultMode);
  EXPECT_THAT(Mesh(mesh).levels, ElementsAre(MeshBlobEntry{}));
  EXPECT_THAT(Tables().images.Find(image)->levels, ElementsAre(ImageBlobEntry{}));
  EXPECT_EQ(model_.Impl().UnreadableDataCount(), 2u);
}

TEST_F(PrepareStreamTest, AFailedWriteIsThrownAndTheNextCallFinishesTheWork) {
  // Large and incompressible, so that the mesh file takes more than one write. The first call
  // fails on the second of them, the next gets past the meshes and fails on the tree, and the
  // third completes.
  const MeshKey mesh = InsertCloud(65537, /*scattered=*/true);
  const InstanceKey instance = model_.InsertInstance({.mesh = mesh});
  for (const auto& [name, nth] :
       {std::pair{kStreamMeshesFileName, 2u}, {kStreamBoundingFileName, 1u}}) {
    fileSystem_.Inject({.operation = FileOperation::Write, .fileName = name, .nth = nth});
    EXPECT_EQ(ThrownText([&] { model_.PrepareStream(kDefaultMode); }),
              "Unable to write data: " + PathOf(name));
  }
  model_.PrepareStream(kDefaultMode);

  Reopen();
  model_.PrepareStream(kDefaultMode);
  EXPECT_THAT(ListedInstances(), ElementsAre(instance));
  EXPECT_EQ(ReadBack(Mesh(mesh).levels).value().vertices.size(), 65537u);
}

}  // namespace
}  // namespace ZR::Store
