/*
 * Checks the exact bytes that each record writer appends to a ByteWriter. Take hands over what has
 * gathered and leaves the writer empty, so one writer serves several comparisons in a row. The
 * expected bytes come from Packed, where the type of an argument sets its width: 1 is four bytes,
 * 1.f is four and 1. is eight. Hence the argument lists show the layout of the records, and a
 * changed literal type is a changed layout.
 */
#include "store/records/record_writers.h"

#include <gmock/gmock.h>

#include "support/packed.h"

namespace ZR::Store {
namespace {

using Testing::Packed;

// Written in place of a key that is not set, because 0 can be a real key.
constexpr uint32_t kAllOnes = 0xFFFFFFFF;

TEST(RecordWritersTest, Materials) {
  ByteWriter out;
  WriteColourMaterialRecord(out, {7}, {.1f, .2f, .3f, .4f});
  EXPECT_EQ(out.Take(), Packed(83, 7, .1f, .2f, .3f, .4f));

  // The record gives the counts first and the entries after them: one environment image, then 2,
  // 1, 0 and 1 textures, then the unset line pattern. The two colours left empty still take their
  // room, 2 x 16 = 32 zero bytes.
  WriteTexturedMaterialRecord(out, {8},
                              {.diffuseTextures = {{{21}, {22}, 23}, {{24}, {25}, 26}},
                               .textures1 = {{{31}, {32}, 33}},
                               .textures3 = {{{41}, {42}, 43}},
                               .colours = {{{1, 2, 3, 4}, {}, {}, {5, 6, 7, 8}}},
                               .environmentImages = {{9}},
                               .scalars = {10, 11, 12}});
  EXPECT_EQ(out.Take(), Packed(166, 8, 1.f, 2.f, 3.f, 4.f, Bytes(32), 5.f, 6.f, 7.f, 8.f,  //
                               10.f, 11.f, 12.f, 1, 2, 1, 0, 1, kAllOnes,                  //
                               9, 21, 22, 23, 24, 25, 26, 31, 32, 33, 41, 42, 43));

  // The units are filled up to 24 bytes: 3 given and 21 zeros.
  WriteLinePatternRecord(out, {3}, {.length = 2.5, .units = {1, 0, 1}});
  EXPECT_EQ(out.Take(), Packed(156, 3, 2.5, 3, 0, Bytes{1, 0, 1}, Bytes(21)));

  // A map is written either as runs or as plain keys, told apart by the word after its key. For
  // runs the next word counts words, not runs: two runs of three words make 6.
  WriteMaterialMapRecord(out, {4}, {.runs = {{0, 2, {5}}, {2, 1, {6}}}});
  EXPECT_EQ(out.Take(), Packed(65, 4, 1, 6, 0, 2, 5, 2, 1, 6));
  WriteMaterialMapRecord(out, {4}, {.keys = {{5}, {6}}});
  EXPECT_EQ(out.Take(), Packed(65, 4, 0, 2, 5, 6));
}

// The fields get different numbers, so that two swapped ones would show. Unset textures are
// written as zeros of 12 bytes each, which puts textures[5] behind 5 x 12 = 60 bytes.
TEST(RecordWritersTest, FullMaterialHasWholeWordsForItsSwitches) {
  FullMaterial material{.channels = {2, 1, 0},
                        .baseColour = {1, 2, 3, 4},
                        .emissive = {5, 6, 7, 8},
                        .normalTextureFactor = 9,
                        .metallicFactor = 10,
                        .roughnessFactor = 11,
                        .occlusionTextureFactor = 12,
                        .alphaCutOff = 13,
                        .alphaMode = 14,
                        .hasClearcoat = 0,
                        .clearcoatFactor = 15,
                        .clearcoatRoughnessFactor = 16,
                        .hasSpecular = 5,
                        .specularFactor = 17,
                        .specularColorFactor = {18, 19, 20, 21},
                        .hasSpecularGlossiness = 1,
                        .glossinessFactor = 22,
                        .diffuseFactor = {23, 24, 25, 26},
                        .specularGlossinessFactor = {27, 28, 29, 30}};
  material.textures[5] = {{41}, {42}, 43};
  material.clearcoatTextures[0] = {{44}, {45}, 46};
  material.specularTextures[1] = {{47}, {48}, 49};
  material.specularGlossinessTextures[1] = {{50}, {51}, 52};
  (&material.hasClearcoat)[1] = 0xCC;  // padding

  // A switch is written as 0 or 1 in four bytes, whatever memory holds: hasSpecular is 5 and
  // becomes 1, and the 0xCC behind hasClearcoat must not get into its word.
  ByteWriter out;
  WriteFullMaterialRecord(out, {6}, material);
  EXPECT_EQ(out.Take(), Packed(108, 6, Bytes(60), 41, 42, 43, 2, 1, 0,                   //
                               1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f,                   //
                               9.f, 10.f, 11.f, 12.f, 13.f, 14,                          //
                               0, 15.f, 16.f, 44, 45, 46, Bytes(24),                     //
                               1, 17.f, 18.f, 19.f, 20.f, 21.f, Bytes(12), 47, 48, 49,   //
                               1, 22.f, 23.f, 24.f, 25.f, 26.f, 27.f, 28.f, 29.f, 30.f,  //
                               Bytes(12), 50, 51, 52));
}

TEST(RecordWritersTest, GeometryAndPlacement) {
  ByteWriter out;
  WriteMatrixRecord(out, {5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  EXPECT_EQ(out.Take(), Packed(176, 5, 1., 2., 3., 4., 5., 6., 7., 8., 9., 10., 11., 12.));

  WriteMeshSelectorRecord(out, {9}, std::vector<MeshKey>{{3}, {4}}, 1);
  EXPECT_EQ(out.Take(), Packed(50, 9, 2, 1, 3, 4));

  WritePolyPolygonRecord(out, {7}, {.loopSizes = {2}, .points = {{1, 2, 3}, {4, 5, 6}}});
  EXPECT_EQ(out.Take(), Packed(89, 7, 1, 2, 2, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f));

  // The third word is the size of the whole record in bytes: 12 words make 48 here, and the empty
  // region below has 4 words, thus 16. The keys of a clip follow its count, matrix and option.
  WriteClipRegionRecord(out, {6}, ClipRegion{{{{7}, {8}}, {9}, 1, 3}, {{}, {10}, 2, 1}});
  EXPECT_EQ(out.Take(), Packed(121, 6, 48, 2, 2, 9, 1, 7, 8, 0, 10, 2));
  WriteClipRegionRecord(out, {6}, {});
  EXPECT_EQ(out.Take(), Packed(121, 6, 16, 0));

  // The 64-bit value goes out low word first, so 0x500000004 appears as 4 and then 5.
  WriteInstanceAttributeRecord(out, {3},
                               {.data64 = 0x500000004, .data32 = 6, .real = 7, .kind = 8});
  EXPECT_EQ(out.Take(), Packed(54, 3, 4, 5, 6, 7.f, 8));

  WriteInstanceOverrideRecord(out, {{1}, {2}}, {{{{3}, {4}, {5}}}, {{{6}, {7}, {8}}}, {9}, 10, 11});
  EXPECT_EQ(out.Take(), Packed(118, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));

  // The first member of the camera, 77, has no place in the record.
  WriteCameraRecord(out, {4},
                    {77, Projection::Orthographic, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, 11});
  EXPECT_EQ(out.Take(), Packed(99, 4, 2, 0, 1., 2., 3., 4., 5., 6., 7., 8., 9., 10., 11.));

  // The values come before the images, whose number is written in front of them.
  WriteViewExtrasRecord(out, {.key = {4}, .images = {{8}, {9}}, .values = {5, 6, 7}});
  EXPECT_EQ(out.Take(), Packed(80, 4, 5.f, 6.f, 7.f, 2, 8, 9));
}

TEST(RecordWritersTest, Answers) {
  ByteWriter out;
  WriteAckRecord(out, 3, 9, true);
  // A failure is marked in the top bit of the first number, so 4 becomes 0x80000004 and numbers
  // have 31 bits of room.
  WriteAckRecord(out, 4, 9, false);
  EXPECT_EQ(out.Take(), Packed(52, 3, 9, 52, 0x80000004, 9));

  WriteIdKindRecord(out, 5, 11);
  EXPECT_EQ(out.Take(), Packed(116, 5, 11));

  WriteBoundingResultRecord(out, {{1, 2, 3}, {4, 5, 6}}, 7, 8);
  EXPECT_EQ(out.Take(), Packed(98, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7, 8));
}

TEST(RecordWritersTest, TextIsPaddedAndKeepsToItsRoom) {
  ByteWriter out;
  // The record needs 12 bytes: two words, three letters and the closing zero. With room for 11
  // nothing at all is written and the result is 0.
  EXPECT_EQ(WriteStringRecord(out, true, 9, "abc", 11), 0);
  EXPECT_EQ(WriteStringRecord(out, true, 9, "abc", 12), 12);
  // The long form also holds the 9. Its length of 5 includes the closing zero but not the 3 bytes
  // that fill the text up to whole words: 12 + 5 + 3 = 20.
  EXPECT_EQ(WriteStringRecord(out, false, 9, "abcd"), 20);
  EXPECT_EQ(out.Take(), Packed(85, 4, "abc", 117, 9, 5, "abcd", Bytes(3)));
}

}  // namespace
}  // namespace ZR::Store
