/*
 * Checks when materials, polygons and images that are inserted again get the key of an earlier
 * one, or an entry that refers to it. A digest narrows the search and the stored values then
 * decide, so several tests construct equal digests for unequal content. Expected digests are
 * computed here with xxHash over the packed fields, which ties the tests to the order and width of
 * those fields. For colours and polygons only the FindOrInsert calls share, while for full
 * materials and images the plain insertion does.
 */
#include <xxhash.h>

#include <cmath>

#include "support/model_fixture.h"
#include "support/noise.h"
#include "support/packed.h"

namespace ZR::Store {
namespace {

using namespace Testing;

using SharingTest = ModelFixture;

constexpr uint32_t kSeed = 0x8D06F00D;

uint32_t Hash32(const Bytes& bytes) { return XXH32(bytes.data(), bytes.size(), kSeed); }

TEST_F(SharingTest, ColoursAreEqualInTheirEightBitValues) {
  const auto shared = [&](const Rgba& a, const Rgba& b) {
    return model.FindOrInsertColourMaterial(a) == model.FindOrInsertColourMaterial(b);
  };
  // Channels are cut to whole steps of 1/255: .999 x 255 = 254.7 gives 254, not 255.
  EXPECT_FALSE(shared({1, 0, 0, 1}, {.999f, 0, 0, 1}));
  EXPECT_FALSE(shared({0, 1, 0, 1}, {0, 1, 0, .5f}));
  // Values out of range wrap round in eight bits and are not clamped: 1.5 x 255 = 382.5 gives 382
  // - 256 = 126, and -.5 x 255 = -127.5 gives -127 + 256 = 129. NaN counts as 0.
  EXPECT_TRUE(shared({1.5f, -.5f, NAN, 1}, {126.5f / 255, 129.5f / 255, 0, 1}));

  const MaterialKey grey = model.FindOrInsertColourMaterial({.5f, .5f, .5f, 1});
  // Both .5 and .501 come to 127. The material keeps the exact values of the colour that was
  // inserted first.
  EXPECT_EQ(model.FindOrInsertColourMaterial({.501f, .5f, .5f, 1}), grey);
  EXPECT_EQ(*Tables().materials.Find(grey)->AsColour(), (Rgba{.5f, .5f, .5f, 1}));
  EXPECT_NE(model.InsertColourMaterial({.5f, .5f, .5f, 1}), grey);
}

TEST_F(SharingTest, AColourIsNotTakenForTheFullMaterialOfItsDigest) {
  const MaterialKey full = model.InsertFullMaterial({});
  const uint32_t digest = Hash32(Packed(Bytes(84), 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f,
                                        1.f, 1.f, 1.f, 2, Bytes(1 + 44 + 1 + 44 + 1 + 60)));
  // A colour's digest is its four bytes, red on top. Adding half a step makes the cut land on the
  // wanted byte, so this colour has the digest of the full material.
  const auto channel = [&](int shift) { return (float(digest >> shift & 0xFF) + .5f) / 255; };
  const Rgba colour{channel(24), channel(16), channel(8), channel(0)};

  const MaterialKey first = model.FindOrInsertColourMaterial(colour);
  EXPECT_NE(first, full);
  // The full material stays the one found under this digest, so the colour is inserted anew each
  // time instead of being shared.
  EXPECT_NE(model.FindOrInsertColourMaterial(colour), first);
  EXPECT_EQ(model.InsertFullMaterial({}), full);
}

TEST_F(SharingTest, EqualDigestsAloneShareNothing) {
  const std::array<uint32_t, 1> loops{1};
  const std::vector<Vec3f> first{{6, 4, 4}};
  const std::vector<Vec3f> second{{16, 94, 69}};
  // Two different points with the same 32-bit hash; the assertion keeps the test from passing for
  // want of a collision.
  ASSERT_EQ(Hash32(Packed(1, 1, first[0])), Hash32(Packed(1, 1, second[0])));

  const PolyPolygonKey key = model.FindOrInsertPolyPolygon(loops, first);
  EXPECT_NE(model.FindOrInsertPolyPolygon(loops, second), key);
  EXPECT_EQ(model.FindOrInsertPolyPolygon(loops, first), key);
  EXPECT_NE(model.InsertPolyPolygon(loops, first), key);
}

TEST_F(SharingTest, FullMaterialsAreEqualFieldByField) {
  // NaN is not equal to itself, so the material is only found again if the comparison goes by
  // bits. The changed padding byte below in turn rules out comparing the whole struct as memory.
  FullMaterial material{.metallicFactor = NAN};
  const MaterialKey key = model.InsertFullMaterial(material);
  (&material.hasSpecular)[1] = 0xCC;  // padding
  EXPECT_EQ(model.InsertFullMaterial(material), key);
  material.specularGlossinessTextures[1].flags = 1;
  EXPECT_NE(model.InsertFullMaterial(material), key);
}

TEST_F(SharingTest, AnEqualImageHasNoPayloadOfItsOwn) {
  const Bytes pixels = Noise(12);
  const ImageKey first = model.InsertRgbImage(2, 2, pixels);
  const Bytes payload = Packed(2, 2, 1, pixels);
  EXPECT_EQ(Tables().images.Find(first)->digest, XXH64(payload.data(), payload.size(), kSeed));

  Reopen();
  const ImageKey second = model.InsertRgbImage(2, 2, pixels);
  // The entry of a duplicate has a key, a reference and a format; its other fields keep their
  // defaults.
  EXPECT_EQ(*Tables().images.Find(second),
            (ImageEntry{.key = {2}, .duplicateOf = first, .format = ImageDataFormat::Rgb}));
  Reopen();
  EXPECT_EQ(ReadFile(PathOf("_images.zri")), payload);
  EXPECT_THAT(sink.Messages(), testing::Contains("Image duplicates found : 1"));

  const auto isDuplicate = [&](ImageKey key) { return Tables().images.Find(key)->IsDuplicate(); };
  // Size and format count along with the pixels: 4 x 1 has the same 12 bytes as 2 x 2, and the
  // empty images differ in format alone.
  EXPECT_FALSE(isDuplicate(model.InsertRgbImage(4, 1, pixels)));
  EXPECT_FALSE(isDuplicate(model.InsertGreyImage(0, 3, {})));
  EXPECT_FALSE(isDuplicate(model.InsertRgbaImage(0, 3, {})));
  EXPECT_TRUE(isDuplicate(model.InsertGreyImage(0, 3, {})));
}

TEST_F(SharingTest, AnImageIsComparedWithWhatIsStored) {
  model.InsertGreyImage(2, 1, Bytes{1, 2});
  Close();
  // The stored pixels become 1, 3 behind the model's back. An image of 1, 2 must then get a
  // payload of its own, since a reference would show the wrong pixels.
  WriteFile(PathOf("_images.zri"), Packed(2, 1, 2, Bytes{1, 3}));
  Reopen();
  EXPECT_FALSE(Tables().images.Find(model.InsertGreyImage(2, 1, Bytes{1, 2}))->IsDuplicate());
}

}  // namespace
}  // namespace ZR::Store
