/*
 * Pictures of chosen sizes and channel counts are inserted into a model, the model is prepared for
 * streaming, and the result is checked from two sides. The blob file is read back through a stream
 * reader, which gives the formats, sizes and bytes, while the model's own tables give the list of
 * levels kept for an image. Prepare has to run after the last insert and before either side is
 * looked at. The cases go from pictures stored as plain pixels, through those with a preview, to
 * ones that are scaled down or cannot be decoded.
 */
#include <gmock/gmock.h>

#include "store/images/image_codec.h"
#include "store/model_impl.h"
#include "support/image_files.h"
#include "support/packed.h"
#include "support/recording_sink.h"
#include "support/stream_reader.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::MatchesRegex;
using testing::Optional;
using testing::SizeIs;

constexpr uint32_t kRgba = 0;
constexpr uint32_t kRgb = 1;
constexpr uint32_t kGrey = 2;
constexpr uint32_t kGreyAlpha = 3;
constexpr uint32_t kPng = 5;

// The preview's bytes are bare pixels, so their number follows from the channels: 64 * 64 * 3 =
// 12288 for RGB.
auto IsPreview(uint32_t format, size_t channels) {
  return Optional(FieldsAre(format, format, 64, 64, SizeIs(64 * 64 * channels)));
}

auto IsOfKind(ImageBlobKind kind) { return testing::Field(&ImageBlobEntry::kind, kind); }

class StreamImagesTest : public testing::Test {
 protected:
  ImageKey Insert(const TestImage& image) {
    // The order must follow the channel count, since the entry is picked with channels - 1: two
    // channels give index 1, the grey and alpha insert. Only counts from 1 to 4 have an entry.
    constexpr std::array kInserts = {&Model::InsertGreyImage, &Model::InsertGreyAlphaImage,
                                     &Model::InsertRgbImage, &Model::InsertRgbaImage};
    return (model_.*kInserts[image.channels - 1])(image.width, image.height, image.pixels);
  }

  // Prepares the model, and reads its file of image blobs as if it were a stream.
  void Prepare() {
    model_.PrepareStream(1);
    // The code word and the model's key go in front of the file's bytes, so the reader is fed a
    // record head followed by the blobs.
    blobs_.Feed(Packed(uint32_t{'N'}, Streamed::kFirstAttachedModel,
                       ReadFile(folder_ / "model/_stream_images.zrd")));
  }

  // A key for which the reader saw no blob makes at() throw, which fails the test.
  const Streamed::Image& Blobs(ImageKey key) { return blobs_.Content().images.at(key.id); }
  const std::vector<ImageBlobEntry>& Levels(ImageKey key) {
    return model_.Impl().Tables().images.Find(key)->levels;
  }

  DecodedImage DecodedPng(ImageKey key, uint32_t format) {
    const Streamed::ImageData& full = Blobs(key).full.value();
    // For an encoded picture the two size fields hold the byte count and 1 rather than pixels, so
    // the real width and height are known only after decoding.
    EXPECT_THAT(full, FieldsAre(kPng, format, full.bytes.size(), 1, testing::_));
    return DecodeImage(full.bytes, ImageDataFormat::Png).value();
  }

  // Members are built in this order and destroyed in reverse: the cache takes the sink's address,
  // and the model needs both the cache and the folder.
  TempFolder folder_;
  RecordingSink sink_;
  Cache cache_ = Cache::Create(&sink_);
  Model model_ = cache_.CreateModel(folder_ / "model");
  StreamReader blobs_;
};

TEST_F(StreamImagesTest, SmallImagesAreStoredAsPixelsAndOpaqueOnesLoseTheirAlpha) {
  const TestImage wide = TestImage::Gradient(300, 36, 3);
  const TestImage square = TestImage::Gradient(128, 128, 2);
  TestImage translucent = TestImage::Gradient(3, 1, 4);
  // The last byte is the alpha of the last pixel. A single value below 255 is enough to keep the
  // picture RGBA, while the untouched gradient inserted below as a PNG comes out as RGB.
  translucent.pixels.back() = 254;
  const ImageKey wideKey = Insert(wide);
  const ImageKey squareKey = Insert(square);
  const ImageKey translucentKey = Insert(translucent);
  const ImageKey opaque =
      model_.InsertEncodedImage(TestImage::Gradient(3, 1, 4).AsPng(), ImageFormat::Png);
  const ImageKey duplicate = Insert(wide);
  Prepare();

  EXPECT_THAT(Blobs(wideKey).full, Optional(FieldsAre(kRgb, kRgb, 300, 36, wide.pixels)));
  // The pixels take 300 * 36 * 3 = 32400 bytes, and the entry's size counts 28 more.
  EXPECT_THAT(Levels(wideKey), ElementsAre(ImageBlobEntry{0, 28 + 32400, ImageBlobKind::Full,
                                                          ImageDataFormat::Rgb}));
  EXPECT_THAT(Blobs(squareKey).full,
              Optional(FieldsAre(kGreyAlpha, kGreyAlpha, 128, 128, square.pixels)));
  EXPECT_THAT(Levels(squareKey), SizeIs(1));
  // The square's pixels are exactly 128 * 128 * 2 = 32768 bytes, so it is what is stored besides
  // them that takes it over the limit.
  EXPECT_EQ(blobs_.SeenWrappers().zstdBlocks, 1u) << "only the square is above 32768 bytes";
  EXPECT_THAT(Blobs(translucentKey).full,
              Optional(FieldsAre(kRgba, kRgba, 3, 1, translucent.pixels)));
  EXPECT_THAT(Blobs(opaque).full,
              Optional(FieldsAre(kRgb, kRgb, 3, 1, TestImage::Gradient(3, 1, 3).pixels)));
  // The second insert of the same pixels has a table entry of its own but no levels, and it still
  // counts among the five images of the message.
  EXPECT_THAT(Levels(duplicate), SizeIs(0));
  EXPECT_THAT(sink_.Messages(), Contains(MatchesRegex("Optimized 5 stream images in [0-9]+ ms.")));
}

TEST_F(StreamImagesTest, LargerFilesGetAPreviewAndAreEncodedAgainOnlyWhenTheyMustBe) {
  // One column more than the 128 by 128 square that the test above finds stored as plain pixels.
  const TestImage rgb = TestImage::Gradient(129, 128, 3);
  TestImage rgba = TestImage::Gradient(129, 128, 4);
  const ImageKey opaquePng = model_.InsertEncodedImage(rgba.AsPng(), ImageFormat::Png);
  // This must come after the first PNG is made: that one stays fully opaque, and only the next has
  // a translucent pixel.
  rgba.pixels.back() = 254;
  const ImageKey png = model_.InsertEncodedImage(rgba.AsPng(), ImageFormat::Png);
  const ImageKey jpeg = model_.InsertEncodedImage(rgb.AsJpeg(), ImageFormat::Jpeg);
  const ImageKey bmp = model_.InsertEncodedImage(rgb.AsBmp(), ImageFormat::Bmp);
  const ImageKey raw = Insert(rgb);
  Prepare();

  EXPECT_THAT(Blobs(png).preview, IsPreview(kRgba, 4));
  EXPECT_THAT(Blobs(jpeg).preview, IsPreview(kRgb, 3));
  for (const auto& [key, format] :
       {std::pair{png, ImageDataFormat::Png}, {jpeg, ImageDataFormat::Jpeg}}) {
    // A PNG that needs its alpha and a JPEG are kept as they were inserted. Their second level is
    // a Payload entry with zeros for its numbers, so only the preview is written as a blob.
    EXPECT_THAT(Levels(key), ElementsAre(IsOfKind(ImageBlobKind::Preview),
                                         ImageBlobEntry{0, 0, ImageBlobKind::Payload, format}));
  }
  for (const ImageKey key : {opaquePng, bmp, raw}) {
    EXPECT_THAT(Levels(key),
                ElementsAre(IsOfKind(ImageBlobKind::Preview), IsOfKind(ImageBlobKind::Full)));
    EXPECT_THAT(Blobs(key).preview, IsPreview(kRgb, 3));
    // PNG loses nothing, so all three must give back the exact RGB pixels. For the opaque PNG this
    // also shows that only the alpha was dropped.
    EXPECT_TRUE(std::ranges::equal(DecodedPng(key, kRgb).Pixels(), rgb.pixels));
  }
}

TEST_F(StreamImagesTest, HugeImagesAreScaledDownTo2048) {
  const ImageKey wide =
      model_.InsertEncodedImage(TestImage::Gradient(3000, 100, 1).AsPng(), ImageFormat::Png);
  const ImageKey tall = Insert(TestImage::Gradient(64, 4000, 1));
  const ImageKey thread = Insert(TestImage::Gradient(5000, 1, 1));
  Prepare();

  // The longer side becomes 2048 and the other is scaled alike and rounded down, but not below 1:
  // 100 * 2048 / 3000 = 68.3 gives 68, 64 * 2048 / 4000 = 32.8 gives 32, and 2048 / 5000 = 0.4
  // gives 1.
  const DecodedImage scaled = DecodedPng(wide, kGrey);
  EXPECT_EQ(std::pair(scaled.width, scaled.height), std::pair(2048u, 68u));
  EXPECT_THAT(Blobs(tall).full, Optional(FieldsAre(kGrey, kGrey, 32, 2048, testing::_)));
  EXPECT_THAT(Blobs(thread).full, Optional(FieldsAre(kGrey, kGrey, 2048, 1, testing::_)));
}

TEST_F(StreamImagesTest, AFileThatDoesNotDecodeIsUnusable) {
  const Bytes file = TestImage::Gradient(40, 40, 3).AsPng();
  // Half a file is still accepted on insertion; the failure shows only when the model is prepared.
  const ImageKey cut =
      model_.InsertEncodedImage(ByteSpan(file).first(file.size() / 2), ImageFormat::Png);
  Prepare();
  // The image keeps its entry in the contents file, but with all bits set in the 64-bit field and
  // in the word after it, and zeros behind them.
  EXPECT_EQ(ReadFile(folder_ / "model/_stream_images_toc.zrd"),
            Packed(69, cut, 1, ~uint64_t{0}, 0xFFFFFFFF, 0, 0, 0));
  EXPECT_THAT(sink_.Messages(), Contains(MatchesRegex("Optimized 1 stream image in [0-9]+ ms.")));
}

}  // namespace
}  // namespace ZR::Store
