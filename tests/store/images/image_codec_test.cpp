#include "store/images/image_codec.h"

#include <gmock/gmock.h>
#include <lodepng.h>

#include "store/images/png_fallback_decoder.h"
#include "support/image_files.h"
#include "support/packed.h"

namespace ZR::Store {
namespace {

using testing::ElementsAreArray;
using Testing::Packed;
using Testing::TestImage;

constexpr size_t kPngEndChunkSize = 12;

PixelView ViewOf(const TestImage& image) {
  return {image.pixels, image.width, image.height, image.channels};
}

TEST(ImageCodec, ReadsEachFileTypeWithItsOwnChannels) {
  const TestImage rgb = TestImage::Gradient(6, 4, 3);
  const TestImage greyAlpha = TestImage::Gradient(6, 4, 2);
  const struct {
    const TestImage& source;
    Bytes file;
    ImageDataFormat format;
    int tolerance;
  } cases[] = {{rgb, rgb.AsPng(), ImageDataFormat::Png, 0},
               {greyAlpha, greyAlpha.AsPng(), ImageDataFormat::Png, 0},
               {rgb, rgb.AsBmp(), ImageDataFormat::Bmp, 0},
               {rgb, rgb.AsJpeg(), ImageDataFormat::Jpeg, 4}};
  for (const auto& [source, file, format, tolerance] : cases) {
    EXPECT_TRUE(ValidateImage(file, format));
    const auto image = DecodeImage(file, format);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels.get_deleter().allocator, PixelAllocator::Stb);
    ASSERT_EQ(std::tie(image->width, image->height, image->channels),
              std::tie(source.width, source.height, source.channels));
    for (size_t i = 0; i < source.pixels.size(); ++i) {
      ASSERT_NEAR(image->pixels[i], source.pixels[i], tolerance);
    }
  }
}

TEST(ImageCodec, RefusesOtherBytesWithAReason) {
  Bytes signatureAndGarbage = TestImage::Gradient(2, 2, 3).AsPng();
  std::fill(signatureAndGarbage.begin() + 8, signatureAndGarbage.end(), 0x55);
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
  for (const Bytes& file : {Bytes{}, gif, signatureAndGarbage}) {
    const char* reason = nullptr;
    EXPECT_FALSE(ValidateImage(file, ImageDataFormat::Png, &reason));
    EXPECT_STREQ(reason, "unknown image type");
    reason = nullptr;
    EXPECT_FALSE(DecodeImage(file, ImageDataFormat::Png, &reason));
    EXPECT_NE(reason, nullptr);
  }
}

TEST(ImageCodec, OnlyBytesDeclaredAsPngGetASecondChance) {
  const TestImage source = TestImage::Gradient(5, 3, 4);
  Bytes withoutEnd = source.AsPng();
  withoutEnd.resize(withoutEnd.size() - kPngEndChunkSize);
  EXPECT_FALSE(DecodeImage(withoutEnd, ImageDataFormat::Jpeg));
  const auto image = DecodeImage(withoutEnd, ImageDataFormat::Png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.get_deleter().allocator, PixelAllocator::PngFallback);
  EXPECT_THAT(source.pixels, ElementsAreArray(image->Pixels()));

  Bytes wrongSignature = source.AsPng();
  wrongSignature[1] = 'X';
  EXPECT_FALSE(ValidateImage(wrongSignature, ImageDataFormat::Bmp));
  EXPECT_TRUE(ValidateImage(wrongSignature, ImageDataFormat::Png));
  EXPECT_FALSE(DecodeImage(wrongSignature, ImageDataFormat::Png));
}

// The bytes from the first occurrence of `marker` on.
std::span<uint8_t> From(Bytes& file, const Bytes& marker) {
  return {std::ranges::search(file, marker).begin(), file.end()};
}

TEST(ImageCodec, RefusesAJpegWhoseHuffmanTableHasTooManyCodes) {
  const Bytes sound = TestImage::Gradient(6, 4, 3).AsJpeg();
  const Bytes table = Packed(Bytes{0xFF, 0xC4, 0, 19, 0x13}, Bytes(16, 0xFF));
  constexpr size_t kMarkerSize = 2;
  // Before the frame header, where even validation meets it, and after the scan.
  for (const size_t position : {kMarkerSize, sound.size() - kMarkerSize}) {
    Bytes file = sound;
    file.insert(file.begin() + position, table.begin(), table.end());
    EXPECT_FALSE(ValidateImage(file, ImageDataFormat::Jpeg));
    EXPECT_FALSE(DecodeImage(file, ImageDataFormat::Jpeg));
  }

  // Inside a comment the same bytes mean nothing.
  const Bytes comment = Packed(Bytes{0xFF, 0xFE, 0, 23}, table);
  Bytes file = sound;
  file.insert(file.begin() + kMarkerSize, comment.begin(), comment.end());
  EXPECT_TRUE(DecodeImage(file, ImageDataFormat::Jpeg));
}

TEST(ImageCodec, AJpegWithoutTablesShowsNothingOfTheHeap) {
  Bytes file = TestImage::Gradient(8, 8, 3).AsJpeg();
  From(file, {0xFF, 0xC4})[1] = 0xFE;  // The Huffman tables become a comment.
  constexpr size_t kScanHeaderSize = 14;
  file.resize(file.size() - From(file, {0xFF, 0xDA}).size() + kScanHeaderSize);
  file.insert(file.end(), {0xFF, 0xD9});
  const auto image = DecodeImage(file, ImageDataFormat::Jpeg);
  ASSERT_TRUE(image);
  EXPECT_THAT(Bytes(8 * 8 * 3, 128), ElementsAreArray(image->Pixels()));
}

TEST(ImageCodec, RefusesASizeThatTheFileIsTooShortFor) {
  const TestImage source = TestImage::Gradient(2, 2, 3);
  const struct {
    Bytes file;
    Bytes marker;
    size_t offset;
    Bytes claim;
  } cases[] = {{source.AsPng(), {'I', 'H', 'D', 'R'}, 4, {0, 0, 0x40, 0, 0, 0, 0x40, 0}},
               {source.AsPng(), {'I', 'H', 'D', 'R'}, 21, {0x70, 0, 0, 0}},  // Of the data chunk.
               {source.AsJpeg(), {0xFF, 0xC0}, 5, {0x40, 0, 0x40, 0}},
               {source.AsBmp(), {'B', 'M'}, 18, Packed(16384, -16384)}};
  for (auto [file, marker, offset, claim] : cases) {
    std::ranges::copy(claim, From(file, marker).begin() + offset);
    const char* reason = nullptr;
    EXPECT_FALSE(DecodeImage(file, ImageDataFormat::Png, &reason));
    EXPECT_STREQ(reason, "impossible size");
  }

  // A blank picture of one bit a pixel is as short as a sound file gets.
  Bytes blank;
  ASSERT_EQ(lodepng::encode(blank, Bytes(1024 * 1024), 1024, 1024, LCT_GREY), 0u);
  EXPECT_TRUE(DecodeImage(blank, ImageDataFormat::Jpeg));
}

TEST(PngFallbackDecoder, GivesRgbaForEveryColourTypeDepthAndInterlacing) {
  // Four opaque greys, which every one of the forms holds exactly.
  constexpr uint32_t kWidth = 11;
  constexpr uint32_t kHeight = 9;
  Bytes rgba;
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
    const auto grey = static_cast<uint8_t>(85 * (i * i / 3 % 4));
    rgba.insert(rgba.end(), {grey, grey, grey, 255});
  }
  const std::pair<LodePNGColorType, unsigned> forms[] = {
      {LCT_GREY, 2}, {LCT_GREY, 16}, {LCT_GREY_ALPHA, 8}, {LCT_PALETTE, 2}, {LCT_PALETTE, 8},
      {LCT_RGB, 8},  {LCT_RGB, 16},  {LCT_RGBA, 8},       {LCT_RGBA, 16}};
  for (const auto& [type, depth] : forms) {
    for (const unsigned interlace : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << type << '/' << depth << '/' << interlace);
      lodepng::State state;
      state.encoder.auto_convert = false;
      state.info_png.color.colortype = type;
      state.info_png.color.bitdepth = depth;
      state.info_png.interlace_method = interlace;
      for (const uint8_t grey : Bytes{170, 0, 255, 85}) {
        if (type == LCT_PALETTE) lodepng_palette_add(&state.info_png.color, grey, grey, grey, 255);
      }
      Bytes file;
      ASSERT_EQ(lodepng::encode(file, rgba, kWidth, kHeight, state), 0u);

      const auto header = PngFallbackDecoder::Probe(file);
      ASSERT_TRUE(header);
      EXPECT_EQ(std::tie(header->width, header->height), std::tie(kWidth, kHeight));
      EXPECT_EQ(header->hasAlpha, type == LCT_GREY_ALPHA || type == LCT_RGBA);
      const auto image = PngFallbackDecoder::Decode(file);
      ASSERT_TRUE(image);
      EXPECT_THAT(rgba, ElementsAreArray(image->Pixels()));
    }
  }
}

TEST(PngFallbackDecoder, RefusesDataThatIsCutShortOrFarTooSmallForItsHeader) {
  Bytes file = TestImage::Gradient(40, 40, 3).AsPng();
  EXPECT_FALSE(PngFallbackDecoder::Decode(ByteSpan(file).first(file.size() / 2)));

  constexpr size_t kHeaderChunk = 8;
  constexpr size_t kWidthAndHeight = 16;
  std::ranges::copy(Bytes{0, 15, 0, 0, 0, 15, 0, 0}, file.begin() + kWidthAndHeight);
  lodepng_chunk_generate_crc(&file[kHeaderChunk]);
  ASSERT_TRUE(PngFallbackDecoder::Probe(file));
  EXPECT_FALSE(PngFallbackDecoder::Decode(file));
}

TEST(ImageCodec, ResizingKeepsAFlatColourWhateverItsAlpha) {
  const Bytes colour = {200, 100, 7, 0};
  Bytes large(64 * 64 * 4);
  ASSERT_TRUE(ResizeImage({colour, 1, 1, 4}, large, 64, 64));
  for (size_t i = 0; i < large.size(); ++i) ASSERT_EQ(large[i], colour[i % 4]);

  EXPECT_FALSE(ResizeImage({colour, 1, 1, 4}, large, 64, 65));
  EXPECT_FALSE(ResizeImage({colour, 2, 1, 4}, large, 64, 64));
}

TEST(ImageCodec, ShrinkingFollowsTheRamps) {
  const TestImage expected = TestImage::Gradient(50, 30, 3);
  Bytes small(expected.pixels.size());
  ASSERT_TRUE(ResizeImage(ViewOf(TestImage::Gradient(200, 90, 3)), small, 50, 30));
  for (size_t i = 0; i < small.size(); ++i) ASSERT_NEAR(small[i], expected.pixels[i], 3);
}

TEST(ImageCodec, EncodesPngWithoutLossForOneToFourChannels) {
  for (const auto& [channels, type] :
       {std::pair{1u, LCT_GREY}, {2u, LCT_GREY_ALPHA}, {3u, LCT_RGB}, {4u, LCT_RGBA}}) {
    TestImage source = TestImage::Gradient(30, 20, channels);
    source.pixels.back() = 3;
    Bytes file = {1, 2, 3};
    ASSERT_TRUE(EncodePng(ViewOf(source), file));
    Bytes decoded;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_EQ(lodepng::decode(decoded, width, height, file, type), 0u);
    EXPECT_EQ(width, 30u);
    EXPECT_EQ(decoded, source.pixels);
  }
  Bytes untouched = {1, 2, 3};
  EXPECT_FALSE(EncodePng({Bytes(5), 1, 1, 5}, untouched));
  EXPECT_EQ(untouched.size(), 3u);
}

}  // namespace
}  // namespace ZR::Store
