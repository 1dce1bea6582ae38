/*
 * Pins down the binary layout of _digest.zri by writing records byte by byte, opening a model on
 * them and comparing the resulting tables, or the error text. Packed lays its arguments end to end
 * in their own widths, so the type of a literal matters: 1 takes four bytes, 1.f four, 1. and 1L
 * eight. Most cases go through ReopenWithRecords, which puts the words 86 and 76 in front of the
 * records. Some tests also read the file back, to check what the model writes or that a refused
 * file was left alone.
 */
#include "store/digest/digest.h"
#include "support/model_fixture.h"
#include "support/packed.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;

using DigestFormatTest = ModelFixture;

// The offset written for an entry that has no stored payload, such as the empty keyed data of a
// new model.
constexpr uint64_t kNowhere = UINT64_MAX;
// A count that no record here could hold, used to claim far more data than follows.
constexpr uint32_t kHuge = 0xFFFFFFF0;

// Twelve doubles, 96 bytes: nine for the rotation part and three zeros for the translation.
Bytes Identity() { return Packed(1., 0., 0., 0., 1., 0., 0., 0., 1., 0., 0., 0.); }
Bytes SomeBox() { return Packed(1.f, 2.f, 3.f, 4.f, 5.f, 6.f); }
// The body of a mesh is 80 bytes, and its base key comes after the first 16. Base 0 is accepted
// even for mesh 0 itself, whereas other circles are refused.
Bytes MeshDerivedFrom(int key, int base) { return Packed(77, key, Bytes(16), base, Bytes(60)); }

TEST_F(DigestFormatTest, NewModel) {
  // Entries of one kind share a chunk: 49, the total for the kind, the kind's code and the count
  // in this chunk, followed by the entries, each repeating the code before its key.
  Close();
  EXPECT_EQ(ReadFile(PathOf("_digest.zri")),
            Packed(86, 76,                                   //
                   107, 0, 1,                                //
                   49, 1, 83, 1, 83, 0, 1.f, 0.f, 1.f, 1.f,  //
                   49, 1, 77, 1, 77, 0, Bytes(80),           //
                   49, 1, 176, 1, 176, 0, Identity(),        //
                   49, 1, 100, 1, 100, 1, 0xFFFFFFFE, 0, kNowhere));
  EXPECT_EQ(ReadFile(PathOf("_meshes.zri")), Packed(0, 0, 0, 0, 17522, 0, 0, 0, 0));
  EXPECT_THAT(folder.Names("model"), ElementsAre("_digest.zri", "_meshes.zri"));
}

TEST_F(DigestFormatTest, EveryRecordIsReadIntoItsFieldsAndWrittenBackInOrder) {
  // The records stand in the order in which WriteDigest emits them, because the same bytes are
  // expected back below; a new record must be put in its place in that order. References may point
  // forward: material map 2 names materials 5 and 6, and selector 9 names meshes 3 and 4, before
  // any of them is read. A reference may also lead nowhere, as with material 41 of the instance.
  // An attribute, camera or extras record, however, needs its owner to come earlier.
  const Bytes records =
      Packed(Packed(107, 0, 1, 107, 4, 1),                                        // views
             Packed(99, 4, 1, 0, 1., 2., 3., 4., 5., 6., 7., 8., 9., 10., 11.),   //
             Packed(80, 4, 1.f, -1.f, -1.f, 1, 2),                                //
             Packed(65, 2, 0, 2, 5, 6, 65, 3, 1, 3, 0, 9, 5),                     // material maps
             Packed(89, 3, 1, 1, 1, 1.f, 2.f, 3.f),                               // poly-polygon
             Packed(121, 2, 32, 1, 1, 7, 2, 3),                                   // clip region
             Packed(166, 5, Bytes(76), 1, 1, 0, 1, 0, 8, 2, 2, 0, 1, 3, 0, 4),    // materials
             Packed(108, 6, Bytes(188), 1, .5f, Bytes(104)),                      //
             Packed(49, 1, 83, 1, 83, 0, 1.f, 0.f, 1.f, 1.f),                     //
             Packed(156, 8, 2.5, 2, 0, Bytes{1, 0}, Bytes(14)),                   // line pattern
             Packed(50, 9, 2, 0, 3, 4),                                           // meshes
             Packed(49, 3, 77, 3, MeshDerivedFrom(0, 0), MeshDerivedFrom(3, 0)),  //
             Packed(77, 4, 11L, 12L, 3, 7, 21, 22, 23, 24, 25, 26, 27, SomeBox(), 0),  //
             Packed(55, 12, 2.54, 5, SomeBox(), 0, Bytes{'.', '.', '/', 'a', 'b'}),    // includes
             Packed(49, 1, 105, 1, 105, 6, 12, 7),                                     //
             Packed(49, 2, 69, 2, 69, 2, 31L, 0, 5, 32L, 69, 3, 0L, 2, 5, kNowhere),   // images
             Packed(49, 1, 73, 1, 73, 5, 9, 7, 41, 42, 43, 44, 45, 46, 2, 3, 47),      // instance
             Packed(49, 1, 176, 1, 176, 0, Identity()),                                // matrix
             Packed(49, 1, 100, 1, 100, 1, 51, 52, 53L),                               // keyed data
             Packed(49, 1, 71, 1, 71, 2, 12, 0, 61L),                                  // group
             Packed(49, 1, 118, 1, 118, 6, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9),              // override
             Packed(54, 5, 71L, 72, 73.f, 74));                                        // attribute
  ReopenWithRecords(records);
  // Reading a current digest must not count as an edit.
  ASSERT_FALSE(model.Impl().IsDirty());

  const ModelTables& tables = Tables();
  const Box3f box{{1, 2, 3}, {4, 5, 6}};
  // A mesh stores its payload offset before its digest. An image, checked next, stores them the
  // other way round, so the distinct numbers 11, 12, 31 and 32 would reveal a swap.
  EXPECT_EQ(*tables.FindMesh({4}), (MeshEntry{.key = {4},
                                              .base = {3},
                                              .matrix = {7},
                                              .materials = {{{21}, {22}, {23}}},
                                              .materialMaps = {{{24}, {25}, {26}}},
                                              .box = box,
                                              .payloadOffset = 11,
                                              .digest = 12,
                                              .streamSizeKiB = 27}));
  EXPECT_EQ(
      *tables.images.Find({2}),
      (ImageEntry{.key = {2}, .format = ImageDataFormat::Png, .payloadOffset = 32, .digest = 31}));
  EXPECT_EQ(*tables.keyedData.Find({1}),
            (KeyedDataEntry{.key = {1}, .priority = 51, .size = 52, .offset = 53}));
  EXPECT_EQ(*tables.groups.Find({2}), (GroupEntry{.key = {2}, .byteSize = 12, .offset = 61}));
  EXPECT_EQ(*tables.includedModels.Find(12), (IncludedModel{"../ab", 2.54, box}));
  EXPECT_EQ(*tables.includes.Find({6}), (IncludeEntry{{6}, 12, {7}}));
  EXPECT_EQ(tables.instanceOverrides.Find({{6}, {5}})->flags, 8);
  const InstanceEntry& instance = *tables.instances.Find({5});
  EXPECT_THAT((std::array{instance.mesh.id, instance.matrix.id, instance.materials[0].id,
                          instance.materialMaps[0].id, instance.clipRegion.id, instance.flags,
                          instance.modifiers}),
              ElementsAre(9, 7, 41, 44, 2, 3, 47));

  // Called directly, so that the comparison does not depend on whether closing an unchanged model
  // writes anything.
  WriteDigest(model.Impl());
  EXPECT_EQ(ReadFile(PathOf("_digest.zri")), Packed(86, 76, records));

  // Every counter has moved past the keys that were read.
  EXPECT_EQ(model.InsertMesh({}).id, 10);
  // Kinds that share a key space share a counter. The next colour material is 7 because the
  // material with code 108 had key 6, and the next mesh above is 10 because the selector had key
  // 9.
  EXPECT_EQ(model.InsertColourMaterial({}).id, 7);
  EXPECT_EQ(model.InsertLinePattern({.units = {1}}).id, 9);
  EXPECT_EQ(model.InsertMaterialMap({}).id, 4);
  EXPECT_EQ(model.InsertPolyPolygon({}, {}).id, 4);
  EXPECT_EQ(model.InsertClipRegion({}).id, 3);
  EXPECT_EQ(model.InsertGreyImage(0, 0, {}).id, 4);
  EXPECT_EQ(model.InsertInstance({}).id, 6);
  EXPECT_EQ(model.IncludeModel(model).id, 7);
}

TEST_F(DigestFormatTest, OlderFormsAreBroughtUpToDate) {
  // The two counts at the end belong to the lists that follow: one environment image (8), then one
  // texture slot made of image 9, matrix 10 and the number 11. In the record with code 165 the
  // line pattern stands between the counts and the lists.
  const Bytes textured = Packed(.1f, .2f, .3f, .4f, 5.f, 6.f, 7.f, 1, 1);
  const Bytes lists = Packed(8, 9, 10, 11);
  // One used texture slot and five zero ones of 12 bytes each, then three numbers and the base
  // colour.
  const Bytes fullStart = Packed(1, 2, 3, Bytes(60), 2, 1, 0, .1f, .2f, .3f, .4f);
  const Bytes factors = Packed(5.f, 6.f, 7.f, 8.f, 9.f, 1);
  const Bytes emissive = Packed(1.f, 2.f, 3.f, 4.f);
  // The number before .5f tells whether there is a clearcoat. In 257 the low byte is 1, yet
  // material 6 must come out without one, so the whole word has to be compared.
  ReopenWithMoreRecords(
      Packed(Packed(115, 1, textured, lists), Packed(165, 2, textured, 12, lists),
             Packed(56, 3, fullStart, factors), Packed(57, 4, fullStart, emissive, factors),
             Packed(106, 5, fullStart, emissive, factors, 1, .5f, Bytes(40)),
             Packed(106, 6, fullStart, emissive, factors, 257, .5f, Bytes(40)),
             Packed(75, 7, 1, 'x'), Packed(49, 1, 88, 1, 88, 8, SomeBox(), SomeBox())));
  const auto& materials = Tables().materials;

  TexturedMaterial expected{
      .diffuseTextures = {{{9}, {10}, 11}},
      .colours = {{{.1f, .2f, .3f, .4f}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}},
      .environmentImages = {{8}},
      .scalars = {5, 6, 7}};
  EXPECT_EQ(*materials.Find({1})->AsTextured(), expected);
  // The two older textured forms differ in the default for the third colour: alpha is 1 for code
  // 115 and 0 for code 165.
  expected.colours[2] = {0, 0, 0, 0};
  expected.linePattern = {12};
  EXPECT_EQ(*materials.Find({2})->AsTextured(), expected);

  // Code 56 has no emissive colour and gets opaque black.
  FullMaterial full{
      {{{{1}, {2}, 3}}}, {2, 1, 0}, {.1f, .2f, .3f, .4f}, {0, 0, 0, 1}, 5, 6, 7, 8, 9, 1};
  EXPECT_EQ(*materials.Find({3})->AsFull(), full);
  full.emissive = {1, 2, 3, 4};
  EXPECT_EQ(*materials.Find({4})->AsFull(), full);
  full.clearcoatFactor = .5f;
  // Material 6 is checked before material 5 because the expected value is built up step by step,
  // and only material 5 has the clearcoat flag.
  EXPECT_EQ(*materials.Find({6})->AsFull(), full);
  full.hasClearcoat = 1;
  EXPECT_EQ(*materials.Find({5})->AsFull(), full);

  // This older form carries no number or box, so they become -1 and an empty box.
  EXPECT_EQ(*Tables().includedModels.Find(7), (IncludedModel{"x", -1, {}}));
  // The older matrix is stored as twelve floats and widened when read.
  EXPECT_THAT(Tables().GetMatrix({8}), ElementsAre(1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6));
}

TEST_F(DigestFormatTest, ToleratesWhatItCanMakeSenseOf) {
  // The total in a chunk is not relied on, so kHuge does no harm there. Of two entries with the
  // same key the first one wins, and the three bytes at the end are too few for another code and
  // are ignored.
  ReopenWithRecords(Packed(Packed(49, kHuge, 83, 2, 83, 5, 1.f, Bytes(12), 83, 5, 2.f, Bytes(12)),
                           Packed(49, 1, 156, 1, 156, 0, 2., 1, 0, 1L),
                           Packed(107, 6, 2, 107, 3, 1, 107, 3, 0), Bytes{1, 2, 3}));
  EXPECT_EQ(*Tables().materials.Find({5})->AsColour(), (Rgba{1, 0, 0, 0}));
  EXPECT_EQ(*Tables().linePatterns.Find({0}), (LinePattern{2, {1}}));
  // A view record ending in 2 creates no view, but it still moves the counter past its key 6.
  EXPECT_EQ(Tables().views.NextKey().id, 7);
  EXPECT_FALSE(Tables().views.Contains({6}));

  // The defaults that were missing have their own keys, although the counters were past them.
  EXPECT_EQ(*Tables().materials.Find(kDefaultMaterial)->AsColour(), (Rgba{1, 0, 1, 1}));
  EXPECT_TRUE(Tables().views.Contains(kDefaultView));
}

TEST_F(DigestFormatTest, DamagedRecordsAreRefusedBeforeAnythingIsAllocated) {
  // Each case breaks one rule and is otherwise well formed as far as that rule needs. The camera
  // of no view has its full 96 bytes, for instance, so only the missing view can be the reason.
  // Two counts are chosen to wrap: 0x40000000 points of 12 bytes and 0x20000000 pattern units of 8
  // bytes both come to 0 in 32 bits, so a size check in that width would pass them. In "part of a
  // run", 4 words cannot be split into runs of 3.
  const std::pair<const char*, Bytes> cases[] = {
      {"cut short", Packed(107, 0)},
      {"loops", Packed(89, 1, kHuge, 0)},
      {"points whose size wraps in 32 bits", Packed(89, 1, 0, 0x40000000)},
      {"clip region shorter than its header", Packed(121, 1, 0, 0)},
      {"clip region length", Packed(121, 1, kHuge, 0)},
      {"clip items", Packed(121, 1, 16, kHuge)},
      {"clip keys beyond the record", Packed(121, 1, 28, 1, 1, 0, 0, 107, 0, 1)},
      {"map keys", Packed(65, 1, 0, kHuge)},
      {"part of a run", Packed(65, 1, 1, 4, 0, 0, 0, 107, 0, 1)},
      {"texture slots", Packed(166, 1, Bytes(76), 0, 0, 0, kHuge, 0, 0)},
      {"older texture slots", Packed(115, 1, Bytes(28), 0, kHuge)},
      {"pattern units", Packed(156, 1, 1., 0x20000000, 0)},
      {"pattern padding", Packed(156, 1, 1., 4, 0, 0)},
      {"selector entries", Packed(50, 1, kHuge, 0)},
      {"empty selector", Packed(50, 1, 0, 0)},
      {"selector of itself", Packed(50, 1, 1, 0, 1)},
      {"view images", Packed(107, 0, 1, 80, 0, Bytes(12), kHuge)},
      {"view twice", Packed(107, 0, 1, 107, 0, 1)},
      {"mention of no view", Packed(107, 0, 0)},
      {"camera of no view", Packed(99, 0, Bytes(96))},
      {"extras of no view", Packed(80, 0, Bytes(16))},
      {"attribute of no instance", Packed(54, 1, Bytes(20))},
      {"directory length", Packed(55, 2, 1., kHuge, Bytes(28))},
      {"no directory", Packed(75, 2, 0)},
      {"records in a group", Packed(49, kHuge, 176, kHuge)},
      {"no base", Packed(49, 1, 77, 1, MeshDerivedFrom(1, 2))},
      {"circle of bases", Packed(49, 2, 77, 2, MeshDerivedFrom(1, 2), MeshDerivedFrom(2, 1))},
      {"duplicate of itself", Packed(49, 1, 69, 1, 69, 1, 0L, 1, 0, 0L)},
  };
  for (const auto& [name, records] : cases) {
    // Comparing the whole text also catches an attempt to allocate the claimed size, because the
    // exception from a failed allocation would carry another message.
    EXPECT_EQ(ThrownText([&] { ReopenWithRecords(records); }),
              "File corrupt: " + PathOf("_digest.zri"))
        << name;
    EXPECT_EQ(ReadFile(PathOf("_digest.zri")), Packed(86, 76, records)) << name;
  }
}

TEST_F(DigestFormatTest, OtherRefusalsNameTheFileAndReachTheSink) {
  const std::string path = PathOf("_digest.zri");
  // The first word is checked as well as the version, which is why the second case reports a
  // mismatch although both numbers are 76. Code 83 is valid only inside a chunk, and include 1
  // names a model 9 that has no record.
  const std::pair<Bytes, std::string> cases[] = {
      {Packed(86, 65), "Version mismatched: " + path + "; Expected 76; Actual 65"},
      {Packed(87, 76), "Version mismatched: " + path + "; Expected 76; Actual 76"},
      {Packed(86, 76, 83, 0, Bytes(16)), "Unexpected code: " + path},
      {Packed(86, 76, 49, 1, 105, 1, 105, 1, 9, 0), "Outdated includes found: " + path},
  };
  Close();
  for (const auto& [digest, text] : cases) {
    WriteFile(path, digest);
    EXPECT_EQ(ThrownText([&] { Reopen(); }), text);
    EXPECT_THAT(sink.Messages(), Contains(text));
  }

  // Version 66 is older but can still be opened, provided that the model may be modified;
  // read-only access is therefore refused.
  WriteFile(path, Packed(86, 66));
  EXPECT_EQ(ThrownText([&] { Reopen(/*readOnly=*/true); }),
            "Attempted to modify a read only model.");
  EXPECT_NO_THROW(Reopen());
}

TEST_F(DigestFormatTest, ALargeKindIsSplitIntoChunks) {
  // A matrix entry takes 104 bytes, so this many come to 67,108,808 bytes, 56 short of 64 MiB.
  constexpr uint32_t kPerChunk = 645277;
  // Adds kPerChunk + 1 matrices to the default one, which leaves exactly two for the second chunk.
  // Each matrix starts with its own key, so a lookup shows whether entries were shifted.
  for (uint32_t i = 1; i < kPerChunk + 2; ++i) model.InsertMatrix({double(i)});
  Reopen();
  EXPECT_EQ(Tables().matrices.size(), kPerChunk + 2);
  EXPECT_EQ(Tables().GetMatrix({kPerChunk + 1})[0], kPerChunk + 1);

  const Bytes digest = ReadFile(PathOf("_digest.zri"));
  const auto headerAt = [&](size_t offset) { return Bytes(&digest[offset], &digest[offset + 16]); };
  // What precedes the matrices: the two leading words, the default view, and one chunk each for
  // the default material and the default mesh, 164 bytes in all.
  constexpr size_t kFirstHeader = 8 + 12 + (16 + 24) + (16 + 88);
  EXPECT_EQ(headerAt(kFirstHeader), Packed(49, kPerChunk + 2, 176, kPerChunk));
  EXPECT_EQ(headerAt(kFirstHeader + 16 + 104 * kPerChunk), Packed(49, kPerChunk + 2, 176, 2));
}

}  // namespace
}  // namespace ZR::Store
