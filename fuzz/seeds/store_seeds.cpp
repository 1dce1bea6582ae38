/*
 * Builds the seeds that need a store or the converter: model directories, bundles, keyed data and
 * images. Models are filled through the insert calls and, for what those don't offer, through the
 * model's tables. Their files are then read back from a temporary folder into memory, which has to
 * happen before that folder goes out of scope. ModelSeed packs such a directory into the sections
 * that the model fuzzer unpacks, while the other kinds of seed are plain bytes without sections.
 */
#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "fuzz/inputs.h"
#include "fuzz/neighbour.h"
#include "fuzz/sections.h"
#include "fuzz/seeds/seeds.h"
#include "plugin/converter.h"
#include "sample/loaded_plugin.h"
#include "sample/scenes/scenes.h"
#include "store/digest/digest_records.h"
#include "store/files/model_file_names.h"
#include "store/model_impl.h"
#include "store/payload/stream_files.h"
#include "store/records/records.h"
#include "stream/prepare/level_blob.h"
#include "support/image_files.h"
#include "support/keyed_data.h"
#include "support/packed.h"
#include "support/recording_logger.h"
#include "support/temp_folder.h"
#include "support/test_mesh.h"
#include "zr/store/stream_state.h"

namespace ZR::Fuzz {
namespace {

using namespace Store;
using namespace Testing;

// The plugin is loaded on the first call and shared by later ones. Conversion is tried only once
// the host SDK has loaded, and a failure of either throws, so no seed is made from a half-written
// directory.
void Convert(Entity modelFile, const std::string& directory) {
  static const Sample::LoadedPlugin plugin = Sample::LoadPlugin();
  RecordingLogger logger;
  Converter converter;
  converter.SetModelFile(modelFile);
  if (!converter.LoadHostSdk(logger, {plugin.hostModule, std::malloc, std::free}).Succeeded() ||
      !converter.ConvertToStore(directory, {}, {}, nullptr).Succeeded()) {
    throw std::runtime_error("A conversion failed");
  }
}

// Nine numbers of an identity rotation, then the shift, with z left at 0.
MatrixKey InsertShift(Model& model, double x, double y) {
  return model.InsertMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, 0});
}

// An instance that uses every kind of appearance.
InstanceRecord InsertAppearance(Model& model) {
  const TestImage image = TestImage::Gradient(2, 2, 4);
  const ImageKey pixels = model.InsertRgbaImage(2, 2, image.pixels);
  // The same pixels a second time. The textured material uses this key and the full material the
  // first, so both are referred to.
  const ImageKey duplicate = model.InsertRgbaImage(2, 2, image.pixels);
  const ImageKey file = model.InsertEncodedImage(image.AsPng(), ImageFormat::Png);
  const MaterialKey textured = model.InsertTexturedMaterial(
      {.diffuseTextures = {{duplicate, InsertShift(model, 1, 1)}, {file}},
       .linePattern = model.InsertLinePattern({.length = 2, .units = {1, 0, 1}})});
  FullMaterial full;
  full.specularTextures[0].image = pixels;
  const std::array runs = {MaterialRun{0, 1, model.InsertFullMaterial(full)}};
  const PolyPolygonKey loop = model.InsertPolyPolygon(std::array{3u}, TestMesh::Triangle().points);
  return {.materials = {textured, model.InsertColourMaterial({1, 0, 0, 1}), kNoMaterial},
          .materialMaps = {model.InsertMaterialMap(runs)},
          .clipRegion = model.InsertClipRegion(std::array{ClipItem{.polyPolygons = {loop}}}),
          .attribute = {.data64 = 7, .kind = 3}};
}

// Groups and overrides are only ever read from a digest, so they go straight into the tables.
void InsertGroupAndOverride(Model& model, IncludeKey include, InstanceKey instance) {
  // The key is fetched before the group is added, because the group's own data has to name it. For
  // instance 5 and group 2 the words are 1, 0, 5, 1, 0, 2.
  ModelTables& tables = model.Impl().Tables();
  const GroupKey key = tables.groups.NextKey();
  // One instance and one subgroup, which is the group itself, both of this model.
  const std::array<uint32_t, 6> words = {1, 0, instance.id, 1, 0, key.id};
  // The words are stored first, since the group's record needs the offset at which they ended up.
  // Its size is 6 words of 4 bytes, 24 in all.
  const DataKey data = model.InsertKeyedData(sizeof(words), words.data(), 0);
  tables.groups.Add(
      {.key = key, .byteSize = sizeof(words), .offset = tables.keyedData.Find(data)->offset});
  tables.instanceOverrides.Insert({include, instance}, {});
}

// The blobs that a mesh with too many vertices for indices gets, for a mere triangle.
MeshKey InsertUnindexedMesh(Model& model) {
  const TestMesh triangle = TestMesh::Triangle();
  const MeshKey key = model.InsertMesh(triangle);
  // The mesh is inserted in the ordinary way, and its table entry is then used to append the
  // blobs.
  MeshEntry& mesh = *model.Impl().Tables().meshes.Find(key)->AsMesh();
  ByteWriter scratch;
  const auto append = [&](MeshBlobKind kind, const Bytes& blob) {
    AppendStreamMeshBlob(model.Impl(), mesh, kind, blob, CompressionMode::Fast, scratch);
  };
  const ByteSpan vertices = AsBytes(triangle.points);
  // The counts must agree with the chunk that follows: one element of 3 vertices, which is the
  // whole triangle.
  append(MeshBlobKind::Header,
         Packed(UnindexedBlobHeader{.mesh = key, .indexCounts = {3}, .elementCounts = {1}},
                ElementRange{.count = 3}));
  append(MeshBlobKind::Chunk, Packed(VertexChunkHeader{.mesh = key, .byteCount = CountOf(vertices)},
                                     Bytes(vertices.begin(), vertices.end())));
  // Comes last, when both blobs have been appended to the mesh.
  WriteStreamMeshToc(model.Impl(), mesh);
  return key;
}

// One of every kind of entity, in as few bytes as will do.
void FillVaried(Cache& cache, Model& model, const TempFolder& folder) {
  // The model includes itself, and the key of that include is what the override below is stored
  // under.
  const IncludeKey self = model.IncludeModel(model);
  // Only the model's own directory ends up in the seed. The model fuzzer creates a neighbour of
  // the same name beside the model it opens.
  model.IncludeModel(CreateNeighbour(cache, folder / kNeighbourModelName),
                     InsertShift(model, 5, 0));
  model.SetView({.position = {1, 2, 3}, .width = 7});
  model.Impl().Tables().views.Find(kDefaultView)->values = {1, 1, 1};

  TestMesh mixed = TestMesh::Triangle();
  // With values present, each vertex of an element is a pair of indices, a point and a value.
  // There is a single value, so the second index is 0 throughout: 0, 0, 1, 0, 2, 0 is the triangle
  // of points 0, 1 and 2.
  mixed.values = {0xFF0000FF};
  mixed.record.faceElements = {{0, 0, 1, 0, 2, 0}};
  mixed.record.lineElements = {{0, 0, 1, 0, kPolylineEnd}};
  mixed.record.pointElements = {{2, 0}};
  mixed.record.faceElementBits = {ElementBits::kPlanarFace};
  InstanceRecord instance = InsertAppearance(model);
  instance.mesh = model.InsertMesh(mixed);
  InsertGroupAndOverride(model, self, model.InsertInstance(instance));

  // Two levels for one selector, the second being the mesh that the first instance already uses.
  const std::array levels = {model.InsertMesh(TestMesh::Grid(2)), instance.mesh};
  model.InsertInstance(
      {.mesh = model.InsertMeshSelector(levels), .matrix = InsertShift(model, 0, 4)});
  model.InsertInstance({.mesh = InsertUnindexedMesh(model)});
}

// A derived mesh, and instances enough for a bounding tree of several nodes.
void FillCrowded(Cache&, Model& model, const TempFolder&) {
  model.IncludeModel(model);
  const TestMesh grid = TestMesh::Grid(6);
  // The second mesh is the first moved by 90 along x, which is what lets it be derived.
  const std::array meshes = {model.InsertMesh(grid), model.InsertMesh(grid.Translated({90, 0, 0}))};
  const std::array matrices = {kIdentityMatrix, InsertShift(model, 0, 90)};
  constexpr size_t kInstanceCount = 132;
  for (size_t i = 0; i < kInstanceCount; ++i) {
    // The low bit of i picks the mesh and the next bit the matrix. So i = 0 to 3 gives all four
    // pairings, and the 132 instances use each pairing 33 times.
    model.InsertInstance({.mesh = meshes[i % 2], .matrix = matrices[i / 2 % 2]});
  }
}

// An image with a preview, and one whose blob is compressed.
void FillPictured(Cache&, Model& model, const TempFolder&) {
  model.IncludeModel(model);
  const auto insertBlank = [&](uint32_t width, uint32_t height) {
    // One channel, all zero, so even the larger image of 600 by 60 packs into a small PNG. The
    // cast widens the product before it is computed.
    const TestImage blank{width, height, 1, Bytes(size_t{width} * height)};
    return TextureSlot{model.InsertEncodedImage(blank.AsPng(), ImageFormat::Png)};
  };
  const MaterialKey material = model.InsertTexturedMaterial(
      {.diffuseTextures = {insertBlank(200, 65), insertBlank(600, 60)}});
  model.InsertInstance({.mesh = model.InsertMesh(TestMesh::Triangle()), .materials = {material}});
}

// A file that doesn't exist still gets an empty section. Without it, every later file would move
// up one place and be written under the wrong name.
Bytes ModelSeed(const std::string& directory, const ModelSettings& settings) {
  std::vector<Bytes> sections = {Packed(settings)};
  for (const char* name : kModelFileNames) {
    const std::string path = directory + '/' + name;
    sections.push_back(std::filesystem::exists(path) ? ReadFile(path) : Bytes());
  }
  return JoinSections({sections.begin(), sections.end()});
}

// Records that are still read, but that nothing writes any more.
Bytes OlderDigestSeed() {
  // Only the digest is written, so the sections of all other files are empty. The requested key,
  // 1, is that of the textured material, and the directory length of 4 counts the terminator of
  // "abc".
  const TempFolder folder;
  WriteFile(folder / kDigestFileName,
            Packed(DigestHeader{}, OlderTexturedMaterialHeader{.key = {1}, .diffuseCount = 1},
                   TextureSlot{}, FullMaterialV1Record{.key = {2}},
                   RecordGroupHeader{.total = 1, .kind = RecordCode::FloatMatrix, .count = 1},
                   FloatMatrixRecord{}, IncludedModelV1Header{.modelId = 7, .directoryLength = 4},
                   "abc"));
  return ModelSeed(folder.Root(), {.requestedKey = 1});
}

}  // namespace

// Each fill gives two seeds from one directory: first as it is after closing, opened for writing,
// then with its stream prepared, opened read-only and with the previews asked for as well. A
// converted cube and the older digest complete the set.
Seeds ModelSeeds() {
  using namespace StreamControlFlags;
  constexpr uint32_t kEverything = kStreamCulled | kStreamKeyedDataOnIdle;
  constexpr uint32_t kPreviews = kStreamModelBoundingPreviews | kStreamInstanceBoundingPreviews |
                                 kStreamEjectedBoundingPreviews;
  Seeds seeds;
  for (const auto fill : {FillVaried, FillCrowded, FillPictured}) {
    const TempFolder folder;
    const std::string directory = folder / kFuzzedModelName;
    Cache cache = Cache::Create();
    Model model = cache.CreateModel(directory);
    fill(cache, model, folder);
    // Closed before its files are read back, and before the same directory is opened again to be
    // prepared.
    cache.CloseModel(model);
    seeds.push_back(ModelSeed(directory, {.controlFlags = kEverything, .requestedKey = 1}));

    cache.CreateModel(directory).PrepareStream(/*mode=*/1);
    seeds.push_back(ModelSeed(
        directory, {.readOnly = 1, .controlFlags = kEverything | kPreviews, .requestedKey = 1}));
  }

  seeds.push_back(OlderDigestSeed());

  const TempFolder folder;
  Convert(Sample::BuildCube(), folder / kFuzzedModelName);
  seeds.push_back(ModelSeed(folder / kFuzzedModelName, {.readOnly = 1, .controlFlags = kPreviews}));
  return seeds;
}

// Two models in two layouts give four bundles. Stream files are asked for only with the triangle,
// whose stream CreateNeighbour has prepared; the empty model has none.
Seeds BundleSeeds() {
  const TempFolder folder;
  Cache cache = Cache::Create();
  Model empty = cache.CreateModel(folder / "empty");  // Too small to be compressed.
  Model triangle = CreateNeighbour(cache, folder / "triangle");
  Seeds seeds;
  for (Model* model : {&empty, &triangle}) {
    for (const bool indexedLayout : {false, true}) {
      seeds.push_back(ReadFile(model->GenerateZrz({}, /*withStreamFiles=*/model == &triangle,
                                                  /*withMeshPayload=*/true, indexedLayout)));
    }
  }
  return seeds;
}

// Every item of keyed data in the converted showcase becomes a seed by itself, and its key is
// dropped.
Seeds StructureSeeds() {
  const TempFolder folder;
  Convert(Sample::BuildShowcase(), folder / "showcase");
  Cache cache = Cache::Create();
  Seeds seeds;
  for (auto& [key, item] : KeyedDataOf(cache.CreateModel(folder / "showcase"))) {
    seeds.push_back(std::move(item));
  }
  return seeds;
}

// Four channel counts in three formats give 12 seeds. At 9 by 5 pixels, the image fuzzer's resize
// to 8 by 8 shrinks one side and stretches the other.
Seeds ImageSeeds() {
  Seeds seeds;
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    const TestImage image = TestImage::Gradient(9, 5, channels);
    seeds.insert(seeds.end(), {image.AsPng(), image.AsJpeg(), image.AsBmp()});
  }
  return seeds;
}

}  // namespace ZR::Fuzz
