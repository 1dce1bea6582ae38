/*
 * Exercises the editing functions of a model: which arguments they refuse and in what order, when
 * they mark the model dirty, and what else they must update. The fixture's model lives on disk,
 * and Reopen gives a freshly loaded, unmodified model between steps, so IsDirty then speaks only
 * for the edit that follows. Further tests cover the stored bounding tree, which an edit of the
 * geometry invalidates, and the descriptions kept of included models.
 */
#include <cmath>
#include <filesystem>
#include <functional>

#include "support/image_files.h"
#include "support/model_fixture.h"
#include "support/packed.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;

using EditTest = ModelFixture;
using Edit = std::function<void()>;

TEST_F(EditTest, BadArgumentsAreRefusedAndChangeNothing) {
  // The selector takes mesh key 1, next to the empty mesh 0. Keys with the value 9 stay unused
  // throughout.
  const MeshKey selector = model.InsertMeshSelector(std::vector{kEmptyMesh});
  const ImageKey image = model.InsertGreyImage(1, 1, Bytes{7});
  // Stores the two insertions and clears the dirty state; without this the IsDirty check in the
  // loop would fail at once.
  Reopen();

  // The first bad point is the one reported, so the full list gives index 1. The span of the last
  // point gives index 0, since it counts from its own start.
  const std::vector<Vec3f> badPoints{{0, 0, 0}, {0, INFINITY, 0}, {NAN, 0, 0}};
  const MeshRecord extraBits{.lineElements = {{}}, .lineElementBits = {1, 2}};
  const std::vector<MaterialRun> badRuns{{0, 1, {9}}};
  const auto textured = [&](const TexturedMaterial& m) { model.InsertTexturedMaterial(m); };
  // Where a call has two faults, the expected text fixes which check comes first. ReplaceMesh and
  // ReplaceMaterialMap look at the new content before the key to be replaced, and InsertInstance
  // looks at the mesh before the modifiers.
  const std::pair<const char*, Edit> cases[] = {
      {"Used an invalid MaterialKey", [&] { model.InsertMesh({.pointMaterial = kNoMaterial}); }},
      {"Used an invalid MaterialMapKey", [&] { model.InsertMesh({.lineMaterialMap = {9}}); }},
      {"More element bits provided than elements.", [&] { model.InsertMesh(extraBits); }},
      {"More element bits provided than elements.", [&] { model.ReplaceMesh({0}, extraBits); }},
      {"NAN or INF in mesh point: 1", [&] { model.InsertMesh({.points = badPoints}); }},
      {"NAN or INF in mesh point: 0",
       [&] { model.ReplaceMesh({0}, {.points = std::span(badPoints).last(1)}); }},
      {"Used an invalid MaterialKey", [&] { model.ReplaceMesh({9}, {.faceMaterial = {9}}); }},
      {"Used an invalid MeshKey", [&] { model.ReplaceMesh({9}, {}); }},
      {"MeshKeys must contain at least one valid MeshKey.", [&] { model.InsertMeshSelector({}); }},
      {"Used an invalid MeshKey",
       [&] {
         // The selector comes first in the list, but the unknown key 9 is what gets reported:
         // existence is checked for all keys before their kind.
         model.InsertMeshSelector(MeshSelector{selector, {9}});
       }},
      {"MeshKeys for a mesh selector may only contain regular meshes.",
       [&] { model.InsertMeshSelector(MeshSelector{selector}); }},
      {"Used an invalid MeshKey", [&] { model.InsertInstance({.mesh = {9}, .modifiers = 0x300}); }},
      {"More than one ScreenSpace modifier specified.",
       [&] { model.InsertInstance({.modifiers = 0x300}); }},
      {"Used an invalid MaterialKey",
       [&] {
         // Material 0 exists, so the refusal shows that later array elements are checked too.
         model.InsertInstance({.materials = {{{0}, {9}}}});
       }},
      {"Used an invalid MaterialMapKey", [&] { model.InsertInstance({.materialMaps = {{{9}}}}); }},
      {"Used an invalid ClipRegionKey", [&] { model.InsertInstance({.clipRegion = {9}}); }},
      {"Used an invalid InstanceKey", [&] { model.Impl().SetInstanceAttribute({9}, {}); }},
      {"Invalid diffuse texture count.",
       [&] {
         textured({.diffuseTextures = {{}, {}, {}}});
       }},
      {"Invalid environment image count.",
       [&] {
         textured({.environmentImages = {image, image}});
       }},
      {"Used an invalid ImageKey", [&] { textured({.environmentImages = {ImageKey{9}}}); }},
      {"Used an invalid ImageKey", [&] { textured({.diffuseTextures = {TextureSlot{}}}); }},
      {"Used an invalid MatrixKey",
       [&] {
         // The image is valid here, which leaves the matrix as the only fault.
         textured({.diffuseTextures = {{image, {9}}}});
       }},
      {"Used an invalid LinePatternKey", [&] { textured({.linePattern = {0}}); }},
      {"Used an invalid ImageKey",
       [&] {
         // An empty slot is allowed in a full material, as InsertFullMaterial({}) in the next test
         // shows, so the complaint is about image 9 in the second slot.
         model.InsertFullMaterial({.textures = {{{}, {{9}}}}});
       }},
      {"Used an invalid Line Pattern with no value", [&] { model.InsertLinePattern({}); }},
      {"Used an invalid MaterialKey", [&] { model.InsertMaterialMap(badRuns); }},
      {"Used an invalid MaterialKey", [&] { model.ReplaceMaterialMap({9}, badRuns); }},
      {"Used an invalid MaterialMapKey", [&] { model.ReplaceMaterialMap({9}, {}); }},
      {"Fewer points provided than the loops count.",
       [&] {
         // In 32 bits the two loop counts add up to 1, which the three points would satisfy. The
         // sum has to be wider for the shortage to be noticed, and this check must precede the one
         // for NAN and INF.
         model.FindOrInsertPolyPolygon(std::array{0xFFFFFFFFu, 2u}, badPoints);
       }},
      {"Used an invalid PolyPolygonKey",
       [&] { model.InsertClipRegion(ClipRegion{{.polyPolygons = {PolyPolygonKey{9}}}}); }},
      {"Invalid ImageFormat.", [&] { model.InsertEncodedImage({}, ImageFormat{3}); }},
      {"Image validation failed: unknown image type",
       [&] { model.InsertEncodedImage(Bytes(40), ImageFormat::Png); }},
      {"Image validation failed: too few pixels", [&] { model.InsertRgbImage(2, 2, Bytes(11)); }},
      {"Keyed data invalid: byte_data ptr", [&] { model.InsertKeyedData(4, nullptr, 0); }},
      {"Keyed data invalid: byte_data ptr", [&] { model.ReplaceKeyedData({9}, 0, "x"); }},
      {"Used an invalid DataKey", [&] { model.ReplaceKeyedData({9}, 0, nullptr); }},
      {"Used an invalid ViewKey", [&] { model.SetView({}, {9}); }},
      {"Used an invalid Model", [&] { model.IncludeModel(Model()); }},
  };
  for (const auto& [text, edit] : cases) {
    EXPECT_EQ(ThrownText(edit), text);
    EXPECT_FALSE(model.Impl().IsDirty()) << text;
  }
  // Keyed data needs a pointer exactly when its size is not zero; one case breaks this in each
  // direction.
  EXPECT_THAT(sink.Messages(), Contains("Keyed data invalid: byte_data ptr").Times(2));
  EXPECT_THAT(sink.Messages(), Contains("Image validation failed: unknown image type"));
  // The refused insertions used up no keys: after the empty mesh and the selector, the next key is
  // still 2.
  EXPECT_EQ(model.InsertMesh({}).id, 2);
}

TEST_F(EditTest, EveryEditNeedsAWritableModelAndMakesItDirty) {
  // Four bytes are enough for one pixel in each of the formats below, including RGBA.
  const Bytes pixel(4);
  const Bytes jpeg = TestImage::Gradient(2, 2, 3).AsJpeg();
  // The order matters, because the edits build on each other through the stored model: the
  // attribute needs instance 1 and ReplaceMaterialMap needs map 1, both inserted by earlier
  // entries. The FindOrInsert calls follow an insertion of the same value and must still leave the
  // model dirty.
  const Edit edits[] = {
      [&] { model.IncludeModel(model); },
      [&] { model.InsertMesh(TestMesh::Triangle()); },
      [&] { model.ReplaceMesh(kEmptyMesh, {}); },
      [&] { model.InsertMeshSelector(std::vector{kEmptyMesh}); },
      [&] { model.InsertInstance({}); },
      [&] { model.Impl().SetInstanceAttribute({1}, {.kind = 1}); },
      [&] { model.InsertMatrix({}); },
      [&] { model.InsertMatrixFromFloats({}); },
      [&] { model.SetView({}); },
      [&] { model.InsertColourMaterial({}); },
      [&] { model.FindOrInsertColourMaterial({}); },
      [&] { model.InsertTexturedMaterial({}); },
      [&] { model.InsertFullMaterial({}); },
      [&] { model.InsertLinePattern({.units = {1}}); },
      [&] { model.InsertMaterialMap({}); },
      [&] { model.ReplaceMaterialMap({1}, {}); },
      [&] { model.InsertPolyPolygon({}, {}); },
      [&] { model.FindOrInsertPolyPolygon({}, {}); },
      [&] { model.InsertClipRegion({}); },
      [&] { model.InsertGreyImage(1, 1, pixel); },
      [&] { model.InsertGreyAlphaImage(1, 1, pixel); },
      [&] { model.InsertRgbImage(1, 1, pixel); },
      [&] { model.InsertRgbaImage(1, 1, pixel); },
      [&] { model.InsertEncodedImage(jpeg, ImageFormat::Jpeg); },
      [&] { model.InsertKeyedData(0, nullptr, 0); },
      [&] { model.ReplaceKeyedData(kModelStructureData, 0, nullptr); },
  };
  for (const Edit& edit : edits) {
    // The position in the array identifies the edit that failed, since the functions have no
    // names.
    SCOPED_TRACE(&edit - edits);
    // The writable attempt comes last, as it is the one that takes effect and that later edits
    // rely on. The edits capture the fixture's model by reference and so see it read-only, closed
    // and writable in turn.
    Reopen(/*readOnly=*/true);
    EXPECT_EQ(ThrownText(edit), "Attempted to modify a read only model.");
    Close();
    EXPECT_EQ(ThrownText(edit), "Used an invalid Model");
    Reopen();
    edit();
    EXPECT_TRUE(model.Impl().IsDirty());
  }
}

TEST_F(EditTest, AnInstanceKeepsThreeFlagsAndAnAttributeOfAKind) {
  // Only the low three flag bits are kept: 0xFD & 7 is 5. Matrix 99 does not exist and is accepted
  // all the same, and an attribute whose kind is 0 is not stored.
  const InstanceKey key = model.InsertInstance(
      {.matrix = {99}, .flags = 0xFD, .modifiers = 0x100, .attribute = {.data32 = 1}});
  const InstanceEntry& instance = *Tables().instances.Find(key);
  EXPECT_EQ(key.id, 1);
  EXPECT_EQ(instance.flags, 5);
  EXPECT_EQ(instance.attribute, nullptr);

  model.Impl().SetInstanceAttribute(key, {.data32 = 2, .kind = 1});
  EXPECT_EQ(instance.attribute->data32, 2);
  // Setting an attribute of kind 0 removes the present one.
  model.Impl().SetInstanceAttribute(key, {});
  EXPECT_EQ(instance.attribute, nullptr);
}

TEST_F(EditTest, ReplacingLeavesNothingOfTheOldForm) {
  const MeshKey key = model.InsertMeshSelector(std::vector{kEmptyMesh});
  // Adds material map 1 in its other form, a plain list with the single material 0, so that
  // replacing it has to drop that list as well as store the runs.
  ReopenWithMoreRecords(Packed(65, 1, 0, 1, 0));
  model.ReplaceMesh(key, TestMesh::Triangle());
  const std::vector<MaterialRun> runs{{0, 3, {0}}};
  model.ReplaceMaterialMap({1}, runs);
  EXPECT_EQ(*Tables().materialMaps.Find({1}), MaterialMapEntry{.runs = runs});

  // The mesh is checked again after loading, because a leftover selector record for the same key
  // would only show up there.
  Reopen();
  EXPECT_EQ(Tables().FindSelector(key), nullptr);
  EXPECT_EQ(Tables().FindMesh(key)->box, (Box3f{{0, 0, 0}, {1, 1, 0}}));
}

// Stands in for a computed tree. Its root box is recognisable, so a test can tell whether a
// description was taken from it.
class StubTree final : public BoundingTreeBase {
  Box3f RootBox() const override { return {{0, 0, 0}, {7, 8, 9}}; }
};

TEST_F(EditTest, NewGeometryDiscardsTheBoundingTree) {
  const InstanceKey instance = model.InsertInstance({});
  const std::string path = PathOf("_stream_bounding.zrd");
  const Edit edits[] = {[&] { model.InsertInstance({}); },
                        [&] { model.ReplaceMesh(kEmptyMesh, TestMesh::Triangle()); }};
  for (const Edit& edit : edits) {
    // The file must exist before Reopen for the model to know of a stored tree. The tree and the
    // instance's box are set afterwards, since they belong to the newly loaded model.
    WriteTextFile(path, "tree");
    Reopen();
    model.Impl().SetBoundingTree(std::make_unique<StubTree>());
    Tables().instances.Find(instance)->box = {{0, 0, 0}, {1, 1, 1}};

    // The injected failure strikes once: the first attempt throws, and the same edit then
    // succeeds.
    disk.Inject({.operation = FileOperation::Remove});
    EXPECT_EQ(ThrownText(edit), "Unable to remove: " + path);
    edit();
    EXPECT_FALSE(disk.Exists(path));
    EXPECT_FALSE(model.Impl().HasStoredBoundingTree());
    EXPECT_EQ(model.Impl().GetBoundingTree(), nullptr);
    EXPECT_FALSE(Tables().instances.Find(instance)->box.IsValid());
  }
  EXPECT_THAT(sink.Messages(), Contains("Removed: " + path).Times(2));
  // The first instance and one more. The failed attempt must not have added its own, so the tree
  // has to be removed before the tables are touched.
  EXPECT_EQ(Tables().instances.size(), 2);
}

TEST_F(EditTest, ABoundingTreeThatIsGoneAlreadyIsNotReportedRemoved) {
  const std::string path = PathOf("_stream_bounding.zrd");
  WriteTextFile(path, "tree");
  Reopen();
  // Deletes the file behind the model's back, after it was noted on opening. The edit must cope
  // with that and still forget the tree.
  std::filesystem::remove(path);
  model.InsertInstance({});
  EXPECT_FALSE(model.Impl().HasStoredBoundingTree());
  EXPECT_THAT(sink.Messages(), testing::Not(Contains("Removed: " + path)));
}

TEST_F(EditTest, AnIncludedModelIsDescribedOnce) {
  Model inMemory = cache.CreateModel(folder / "a");
  inMemory.Impl().SetBoundingTree(std::make_unique<StubTree>());
  // The file has to be there before the model is created, so that the box of a stored tree, 1 to
  // 6, can be found.
  WriteFile(folder / "b/_stream_bounding.zrd",
            Packed(111, 60, 1, 0, 79, Bytes(16), 1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
  const Model stored = cache.CreateModel(folder / "b");
  const Model unprepared = cache.CreateModel(folder / "c");

  for (const Model& other : {model, inMemory, inMemory, stored, unprepared}) {
    model.IncludeModel(other);
  }
  // Five includes but three descriptions: the model itself gets none, and the one included twice
  // gets one.
  EXPECT_EQ(Tables().includes.size(), 5);
  EXPECT_EQ(Tables().includedModels.size(), 3);
  const auto describe = [&](const Model& m) {
    return *Tables().includedModels.Find(m.Impl().Id());
  };
  EXPECT_EQ(describe(inMemory), (IncludedModel{"../a", 0, {{0, 0, 0}, {7, 8, 9}}}));
  EXPECT_EQ(describe(stored), (IncludedModel{"../b", 0, {{1, 2, 3}, {4, 5, 6}}}));
  EXPECT_EQ(describe(unprepared), (IncludedModel{"../c", 0, {}}));
}

// Included models are recorded under ids that a cache hands out. In a new cache, b can receive the
// id that a had in the old one, so an id read from disk must not be taken to mean the same model.
TEST_F(EditTest, AnIdFromAnotherCacheIsNotMistakenForTheSameModel) {
  model.IncludeModel(cache.CreateModel(folder / "a"));
  // The model must be let go before its cache is replaced.
  Close();
  cache = Cache::Create();
  Reopen();
  const IncludeKey key = model.IncludeModel(cache.CreateModel(folder / "b"));
  const uint32_t id = Tables().includes.Find(key)->includedModelId;
  EXPECT_EQ(Tables().includedModels.Find(id)->relativeDirectory, "../b");
}

}  // namespace
}  // namespace ZR::Store
