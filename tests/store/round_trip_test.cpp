/*
 * Fills one model with materials, images, meshes, instances, includes and raw records, closes it,
 * and then checks that the same content is found however the model is opened: from its directory,
 * from an indexed bundle in place, or from a stream bundle that is unpacked first. The constructor
 * does the filling, so each test starts with a closed model on disk and hands an opened one to
 * ExpectEverything. Keys are given out in the order of insertion, and both the fixture's values
 * and the checks name them as literals. Moving, adding or removing an insertion therefore means
 * changing those numbers too.
 */
#include "store/bundle/bundle_writer.h"
#include "store/payload/payloads.h"
#include "store/payload/stream_files.h"
#include "support/image_files.h"
#include "support/model_fixture.h"
#include "support/noise.h"
#include "support/packed.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::ElementsAre;

// Fills a model with every kind of entity, and knows how to find each again.
class RoundTripTest : public ModelFixture {
 protected:
  // Members are initialised before this body runs, so the values declared at the end of the class
  // are ready for use here.
  RoundTripTest() {
    InsertAppearance();
    InsertGeometry();
    model.SetView(camera);
    model.InsertKeyedData(static_cast<uint32_t>(data.size()), data.data(), 1000);
    // The model includes itself first, which is recorded under kSelfModelId rather than with a
    // directory. The include of the other model gets key 2.
    model.IncludeModel(model, {1});
    model.IncludeModel(cache.CreateModel(folder / "other"), {1});

    ByteWriter scratch;
    MeshEntry& first = *Tables().FindMesh({1});
    AppendStreamMeshBlob(model.Impl(), first, MeshBlobKind::Indexed, blob, CompressionMode::Fast,
                         scratch);
    WriteStreamMeshToc(model.Impl(), first);
    // Copied only now, so that the first entry already has its stream blob, and before reopening,
    // as these are the entries the reopened model is compared with.
    meshes = {first, *Tables().FindMesh({2})};

    // The group's words lie in the data file, and the record added next refers to them by this
    // offset. The offset must be known first, hence the order.
    const uint64_t members = model.Impl().Files().data.Append(Packed(1, 0, 1));
    ReopenWithMoreRecords(Packed(49, 1, 71, 1, 71, 1, 12, 0, members,  //
                                 49, 1, 118, 1, 118, 2, 1, Bytes(28), 5, 6));
    // The length of 4 leaves out the closing zero of the literal.
    model.ReplaceKeyedData(kModelStructureData, 4, "tree");
    Close();
  }

  // The second picture equals the first and becomes a duplicate of image 1, but still uses up key
  // 2, so the encoded one is image 3. The materials are 1, 2 and 3 in the order below, while the
  // line pattern gets key 0.
  void InsertAppearance() {
    model.InsertRgbImage(picture.width, picture.height, picture.pixels);
    model.InsertRgbImage(picture.width, picture.height, picture.pixels);
    model.InsertEncodedImage(picture.AsPng(), ImageFormat::Png);
    model.InsertMatrix(matrix);
    model.InsertLinePattern(pattern);
    model.InsertColourMaterial(colour);
    model.InsertTexturedMaterial(textured);
    model.InsertFullMaterial(full);
    model.InsertMaterialMap(runs);
  }

  void InsertGeometry() {
    // The mesh is completed here, before it is inserted, and later serves as the expected value of
    // ExpectGeometry.
    mesh.uvs = {{1, 2}, {3, 4}};
    mesh.values = {0x11223344};
    mesh.record.lineElements = {{0, 0, 1, 0, kPolylineEnd}, {}, {2, 0, 3, 0}};
    mesh.record.pointElements = {{4, 0}};
    mesh.record.lineElementBits = {4, 4};
    mesh.record.lineMaterial = {2};
    mesh.record.faceMaterialMap = {1};
    model.InsertMesh(mesh);
    // A moved copy is stored as derived from mesh 1, which puts an entry without a payload of its
    // own into the round trip.
    model.InsertMesh(mesh.Translated({16, 0, 0}));
    // Selectors take their keys from the same sequence as meshes. This one becomes 3, the key that
    // the instance names as its mesh.
    model.InsertMeshSelector(selector);
    model.InsertPolyPolygon(loops.loopSizes, loops.points);
    model.InsertClipRegion(region);
    model.InsertInstance(instance);
  }

  void ExpectEverything(const Model& reopened) {
    ExpectAppearance(reopened.Impl());
    ExpectGeometry(reopened.Impl());

    ModelTables& tables = reopened.Impl().Tables();
    EXPECT_EQ(tables.views.Find(kDefaultView)->camera, camera);
    EXPECT_EQ(*tables.includes.Find({1}), (IncludeEntry{{1}, kSelfModelId, {1}}));
    const uint32_t other = tables.includes.Find({2})->includedModelId;
    EXPECT_EQ(tables.includedModels.Find(other)->relativeDirectory, "../other");
    EXPECT_EQ(tables.instanceOverrides.Find({{2}, {1}})->modifiers, 6);
    // Opening does not load a group's words; this call fetches them from the data file. They come
    // back with their number in front: 3, then 1, 0, 1.
    ReadGroup(reopened.Impl(), *tables.groups.Find({1}));
    EXPECT_THAT(tables.groups.Find({1})->words, ElementsAre(3, 1, 0, 1));

    Bytes bytes;
    EXPECT_TRUE(ReadKeyedData(reopened.Impl(), {2}, bytes) && bytes == data);
    EXPECT_EQ(tables.keyedData.Find({2})->priority, 1000);
    EXPECT_TRUE(ReadKeyedData(reopened.Impl(), kModelStructureData, bytes));
    EXPECT_THAT(bytes, ElementsAre('t', 'r', 'e', 'e'));
    EXPECT_EQ(tables.keyedData.Find(kModelStructureData)->priority, 0xFFFFFFFE);
  }

  void ExpectAppearance(ModelImpl& reopened) {
    const ModelTables& tables = reopened.Tables();
    ImagePayload image;
    // A failed ASSERT leaves only this function, so ExpectEverything still goes on to the
    // geometry.
    ASSERT_TRUE(ReadImagePixels(reopened, *tables.images.Find({1}), image));
    EXPECT_EQ(image.pixels, picture.pixels);
    EXPECT_EQ(tables.images.Find({2})->duplicateOf.id, 1);
    ASSERT_TRUE(ReadImagePixels(reopened, *tables.images.Find({3}), image));
    // An encoded image comes back as the file's own bytes, not as decoded pixels.
    EXPECT_EQ(image.pixels, picture.AsPng());

    EXPECT_EQ(tables.GetMatrix({1}), matrix);
    EXPECT_EQ(*tables.linePatterns.Find({0}), pattern);
    EXPECT_EQ(*tables.materials.Find({1})->AsColour(), colour);
    EXPECT_EQ(*tables.materials.Find({2})->AsTextured(), textured);
    EXPECT_EQ(*tables.materials.Find({3})->AsFull(), full);
    EXPECT_EQ(tables.materialMaps.Find({1})->runs, runs);
  }

  void ExpectGeometry(ModelImpl& reopened) {
    const ModelTables& tables = reopened.Tables();
    // Whole entries are compared, including the stream levels of the first mesh and the base and
    // matrix of the second.
    for (const MeshEntry& entry : meshes) EXPECT_EQ(*tables.FindMesh(entry.key), entry);
    EXPECT_EQ(reopened.CountDerivedMeshes({1}), 1);
    EXPECT_EQ(*tables.FindSelector({3}), selector);
    EXPECT_EQ(*tables.polyPolygons.Find({1}), loops);
    EXPECT_EQ(*tables.clipRegions.Find({1}), region);

    MeshPayload read;
    ASSERT_TRUE(ReadMeshPayload(reopened, meshes[0], read));
    const MeshRecord& r = mesh.record;
    EXPECT_TRUE(std::tie(read.points, read.normals, read.uvs, read.values, read.flags) ==
                std::tie(mesh.points, mesh.normals, mesh.uvs, mesh.values, r.flags));
    EXPECT_TRUE(std::tie(read.faceElements, read.lineElements, read.pointElements) ==
                std::tie(r.faceElements, r.lineElements, r.pointElements));
    EXPECT_EQ(read.lineElementBits, r.lineElementBits);

    Bytes stored(blob.size());
    // The reader must hold the range before it can be copied. The blob was the first to be
    // appended, so it starts at offset 0, and it is expected there byte for byte.
    ASSERT_TRUE(reopened.Files().streamMeshReader.Ensure(0, stored.size()));
    reopened.Files().streamMeshReader.Copy(0, stored.size(), stored.data());
    EXPECT_EQ(stored, blob);

    const InstanceEntry& e = *tables.instances.Find({1});
    const InstanceRecord& i = instance;
    EXPECT_TRUE(std::tie(e.mesh, e.matrix, e.materials, e.materialMaps, e.clipRegion, e.flags,
                         e.modifiers, *e.attribute) == std::tie(i.mesh, i.matrix, i.materials,
                                                                i.materialMaps, i.clipRegion,
                                                                i.flags, i.modifiers, i.attribute));
  }

  // Puts the bundle beside the model's directory, so that the relative path to the other model
  // fits an unpacked copy as well.
  std::string Pack(BundleLayout layout) {
    std::string path = folder / "packed.zrz";
    CreateBundle(path, ListModelFiles(true, true), directory, layout, disk, &sink);
    return path;
  }

  const TestImage picture = TestImage::Gradient(5, 3, 3);
  // The .1 has no exact float value, so a matrix narrowed to float on its way would not compare
  // equal.
  const Matrix3x4 matrix{.1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const LinePattern pattern{.length = 3, .units = {1, 1, 0}};
  const Rgba colour{.1f, .2f, .3f, .4f};
  // The numbers are keys of what InsertAppearance inserts. The line pattern {0} is a real one and
  // does not mean none.
  const TexturedMaterial textured{.diffuseTextures = {{{1}, {1}, 2}},
                                  .textures2 = {{{2}, {0}, 3}},
                                  .environmentImages = {{3}},
                                  .linePattern = {0}};
  const FullMaterial full{.textures = {{{{3}, {1}, 4}}}, .hasSpecular = 1, .specularFactor = 2};
  const std::vector<MaterialRun> runs{{0, 1, {3}}};
  TestMesh mesh = TestMesh::Grid(6);
  const MeshSelector selector{{2}, {1}};
  const PolyPolygon loops{.loopSizes = {1, 2}, .points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  const ClipRegion region{{.polyPolygons = {{1}}, .matrix = {1}, .option2 = 1}};
  const InstanceRecord instance{
      {3}, {1}, {{{1}, kNoMaterial, {3}}}, {{{0}, {1}, {0}}}, 5, 0x2821, {1}, {1, 2, 3, 4}};
  const ViewCamera camera{0, Projection::Perspective, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, 11};
  const Bytes data = Noise(300'001);
  const Bytes blob = Noise(5000);
  std::vector<MeshEntry> meshes;
};

TEST_F(RoundTripTest, FromTheDirectory) {
  ExpectEverything(cache.CreateModel(directory, /*readOnly=*/true));
  // The temporary cache lives until the end of the full expression, thus until the checks are
  // through.
  ExpectEverything(Cache::Create().CreateModel(directory));
}

TEST_F(RoundTripTest, FromAnIndexedBundleInPlace) {
  const std::string bundle = Pack(BundleLayout::Indexed);
  // An indexed bundle is read where it lies and cannot be written to. The list of names at the end
  // shows that nothing was unpacked beside it.
  EXPECT_EQ(ThrownText([&] { cache.CreateModel(bundle); }),
            "Opening a .zrz bundle requires read only: " + bundle);
  ExpectEverything(cache.CreateModel(bundle, /*readOnly=*/true));
  EXPECT_THAT(folder.Names(), ElementsAre("model", "other", "packed.zrz"));
}

TEST_F(RoundTripTest, FromAStreamBundleUnpackedBesideIt) {
  // Unlike an indexed bundle, a stream bundle may be opened for writing, as the work is done on
  // the unpacked directory.
  ExpectEverything(cache.CreateModel(Pack(BundleLayout::Stream)));
  EXPECT_THAT(folder.Names(), ElementsAre("model", "other", "packed", "packed.zrz"));
}

TEST_F(RoundTripTest, FromAStreamBundleUnpackedIntoTheWorkspace) {
  const TempFolder workspace;
  // Has to be set before the bundle is opened, since the opening decides where to unpack.
  cache.SetWorkspaceDirectory(workspace.Root());
  model = cache.CreateModel(Pack(BundleLayout::Stream), /*readOnly=*/true);
  ExpectEverything(model);
  EXPECT_THAT(model.GetDirectory(), testing::StartsWith(workspace.Root()));

  // Whoever includes it must not point into the workspace, which goes with the cache.
  Model including = cache.CreateModel(folder / "including");
  including.IncludeModel(model);
  EXPECT_EQ(including.Impl().Tables().includedModels.Find(model.Impl().Id())->relativeDirectory,
            "../packed");
  // The unpacked files go with the cache even though model and including are still in scope.
  cache = {};
  EXPECT_THAT(workspace.Names(), testing::IsEmpty());
}

}  // namespace
}  // namespace ZR::Store
