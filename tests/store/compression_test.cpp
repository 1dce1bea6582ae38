/*
 * Compares the block records made by CompressToBlockRecord with what the zstd and LZ4 libraries
 * give when called directly, so the expected bytes do not depend on the code being tested. Prose
 * supplies input that compresses, Noise supplies input that does not, and Block turns either into
 * a record that DecompressBlockRecord must restore or, once damaged, refuse.
 */
#include "store/compression.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <zstd.h>

#include <string>

#include "base/byte_reader.h"
#include "support/noise.h"

namespace ZR::Store {
namespace {

using Testing::Noise;

constexpr CompressionMethod kMethods[] = {CompressionMethod::Zstd, CompressionMethod::Lz4};

Bytes Prose(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += "mesh " + std::to_string(i * i % 1009) + " placed\n";
  return {text.begin(), text.end()};
}

// The result of CompressToBlockRecord is dropped here; a block that was not kept shows as an empty
// return value.
Bytes Block(ByteSpan input, CompressionMethod method,
            CompressionMode mode = CompressionMode::Default) {
  ByteWriter out;
  CompressToBlockRecord(input, out, method, mode);
  return out.Take();
}

// What the library gives on its own at level 15.
Bytes ZstdFrame(ByteSpan input, int strategy, bool statesItsSize = true) {
  // Strategy 0 leaves the choice to the compression level. The buffer has the library's worst-case
  // size, so one ZSTD_compress2 call is enough, and its return value then trims the frame.
  ZSTD_CCtx* const context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 15);
  ZSTD_CCtx_setParameter(context, ZSTD_c_strategy, strategy);
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, statesItsSize);
  Bytes frame(ZSTD_compressBound(input.size()));
  frame.resize(ZSTD_compress2(context, frame.data(), frame.size(), input.data(), input.size()));
  ZSTD_freeCCtx(context);
  return frame;
}

TEST(Compression, AZstdBlockIsTheLibrarysFrameWithHeaderAndPadding) {
  const Bytes input = Prose(3000);
  const std::pair<CompressionMode, int> strategies[] = {{CompressionMode::Strongest, 9},
                                                        {CompressionMode::Default, 0},
                                                        {CompressionMode::Fast, 1},
                                                        {CompressionMode{7}, 1}};
  for (const auto& [mode, strategy] : strategies) {
    const Bytes frame = ZstdFrame(input, strategy);
    ByteWriter expected;
    // The byte already in the writer shows that a record is appended and that its padding depends
    // on the frame's length, not on the position in the output.
    expected.Append('x');
    // The header is four 32-bit words: the letter Z (90), the method, the packed size without
    // padding, and the original size.
    for (size_t word : {size_t{90}, size_t{1}, frame.size(), input.size()}) {
      expected.Append(static_cast<uint32_t>(word));
    }
    expected.AppendBytes(frame);
    // A frame of 497 bytes gets 3 bytes of 0xFF, one of 496 gets none.
    expected.AppendFill((4 - frame.size() % 4) % 4, 0xFF);

    ByteWriter out;
    out.Append('x');
    ASSERT_TRUE(CompressToBlockRecord(input, out, CompressionMethod::Zstd, mode));
    EXPECT_EQ(out.Take(), expected.Take()) << "strategy " << strategy;
  }
}

TEST(Compression, ABlockIsKeptOnlyWhenItSavesItsHeader) {
  for (const CompressionMethod method : kMethods) {
    // Zeros shrink to almost nothing, yet 511 of them are not kept: 512 bytes is the smallest
    // input worth a record.
    EXPECT_TRUE(Block(Bytes(511), method).empty());
    EXPECT_FALSE(Block(Bytes(512), method).empty());
    EXPECT_TRUE(Block(Noise(4096), method).empty());
  }
  bool metTheBoundary = false;
  // With 512 bytes of input and a 16-byte header, a frame of 496 just breaks even and is still
  // kept, while 497 is not. Growing the noisy part moves the frame size across that limit, and
  // metTheBoundary proves that 496 itself occurred.
  for (size_t noise = 440; noise < 512; ++noise) {
    Bytes input = Noise(noise);
    input.resize(512);
    const size_t size = ZstdFrame(input, 0).size();
    metTheBoundary |= size == 496;
    EXPECT_EQ(Block(input, CompressionMethod::Zstd).empty(), size > 496) << size;
  }
  EXPECT_TRUE(metTheBoundary);
}

TEST(Compression, BlocksComeBackEvenAtTheHighestRatios) {
  for (const CompressionMethod method : kMethods) {
    for (const Bytes& input : {Prose(500), Bytes(8 << 20)}) {
      // Decompression appends, so the 7 must survive in front.
      Bytes out = {7};
      ASSERT_TRUE(DecompressBlockRecord(Block(input, method), out));
      Bytes expected = input;
      expected.insert(expected.begin(), 7);
      EXPECT_TRUE(out == expected);
    }
  }
}

TEST(Compression, EveryMethodButOneIsLz4) {
  const Bytes input = Prose(100);
  Bytes record = Block(input, CompressionMethod::Lz4);
  const auto header = ByteReader(record).Read<CompressedBlockHeader>();
  Bytes direct(input.size());
  LZ4_decompress_safe(reinterpret_cast<char*>(&record[16]), reinterpret_cast<char*>(direct.data()),
                      static_cast<int>(header.compressedSize), static_cast<int>(direct.size()));
  EXPECT_EQ(direct, input);
  EXPECT_EQ(record[4], 0);

  // Byte 4 is the low byte of the method. Changing it from 0 to 5 must still select LZ4.
  record[4] = 5;
  Bytes out;
  EXPECT_TRUE(DecompressBlockRecord(record, out));
  EXPECT_EQ(out, input);
}

TEST(Compression, DamagedBlocksAreRefusedWithoutAllocatingWhatTheyClaim) {
  const Bytes input = Prose(100);
  const auto size = static_cast<uint32_t>(input.size());
  const auto expectRefused = [](CompressedBlockHeader header, ByteSpan data) {
    Bytes out = {7};
    EXPECT_FALSE(DecompressBlock(header, data, out));
    EXPECT_EQ(out, Bytes{7});
    EXPECT_LT(out.capacity(), 100'000u);
  };

  for (const CompressionMethod method : kMethods) {
    const Bytes record = Block(input, method);
    const uint32_t packed = ByteReader(record).Read<CompressedBlockHeader>().compressedSize;
    const ByteSpan data = ByteSpan(record).subspan(16);
    expectRefused({'Z', method, packed, size - 1}, data);
    expectRefused({'Z', method, packed, 1 << 30}, data);
    expectRefused({'Z', method, packed - 1, size}, data);
    // Padding adds at most 3 bytes, so a packed size that is 4 larger reaches past the data.
    expectRefused({'Z', method, packed + 4, size}, data);
    Bytes out;
    EXPECT_FALSE(DecompressBlockRecord(ByteSpan(record).first(15), out));
  }

  // This frame does not state its size, so a false claim can't be found by comparing it with the
  // frame's header. Only the exact size is accepted.
  const Bytes unsized = ZstdFrame(input, 0, /*statesItsSize=*/false);
  const auto packed = static_cast<uint32_t>(unsized.size());
  expectRefused({'Z', CompressionMethod::Zstd, packed, size + 1}, unsized);
  expectRefused({'Z', CompressionMethod::Zstd, packed, 1 << 30}, unsized);
  Bytes out;
  EXPECT_TRUE(DecompressBlock({'Z', CompressionMethod::Zstd, packed, size}, unsized, out));
}

}  // namespace
}  // namespace ZR::Store
