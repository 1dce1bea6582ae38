/*
 * Drives StreamOutput against a streamer that keeps a copy of what it is given. Records gather
 * until Flush hands them over as one chunk, with the streamer's header and footer reserves left
 * zeroed around the body. A refusal lasts until the output is closed and opened again.
 */
#include "stream/output/stream_output.h"

#include <gmock/gmock.h>

#include "support/noise.h"

namespace ZR::Store {
namespace {

class KeepingStreamer final : public Streamer {
 public:
  bool Write(std::span<uint8_t> chunk) override {
    chunks.emplace_back(chunk.begin(), chunk.end());
    // Refuses the first chunk and accepts later ones, so a Flush that still returns false
    // afterwards shows that the output remembers the refusal.
    return chunks.size() != 1;
  }

  std::vector<Bytes> chunks;
};

Bytes BeginningWith(uint8_t code, size_t size) {
  Bytes bytes(size);
  bytes[0] = code;
  return bytes;
}

TEST(StreamOutputTest, CompressesOnlyWhatIsLongPlainAndShrinks) {
  // The threshold lies above 508 and at or below 512 bytes. The Z and D records are zeros after
  // their first byte and would shrink well, so it is their code that keeps them as they are.
  const std::vector<std::pair<Bytes, bool>> cases = {{BeginningWith('I', 508), false},
                                                     {BeginningWith('I', 512), true},
                                                     {BeginningWith('Z', 4000), false},
                                                     {BeginningWith('D', 4000), false},
                                                     {Testing::Noise(4000), false}};
  for (const auto& [records, compresses] : cases) {
    KeepingStreamer streamer;
    streamer.headerReserve = 8;
    streamer.footerReserve = 4;
    StreamOutput output;
    output.Open(streamer, CompressionMethod::Lz4);
    output.Records().AppendBytes(records);
    output.Flush();
    ASSERT_EQ(streamer.chunks.size(), 1u);
    const ByteSpan chunk = streamer.chunks[0];
    EXPECT_EQ(streamer.bytesWritten, chunk.size());
    EXPECT_THAT(chunk.first(8), testing::Each(0));
    EXPECT_THAT(chunk.last(4), testing::Each(0));

    const ByteSpan body = chunk.subspan(8, chunk.size() - 12);
    EXPECT_EQ(std::ranges::equal(body, records), !compresses);
  }
}

TEST(StreamOutputTest, ARefusalHoldsForTheRequestAndEachChunkNamesItsModel) {
  KeepingStreamer streamer;
  StreamOutput output;
  output.Open(streamer, CompressionMethod::Zstd);
  EXPECT_TRUE(output.Flush());
  EXPECT_THAT(streamer.chunks, testing::IsEmpty());
  for (int chunk = 0; chunk < 2; ++chunk) {
    // The second call for the same model adds nothing: a chunk holds one N record with the id 5 in
    // little-endian order. The next chunk has to name the model again.
    output.RecordsOf(5);
    output.RecordsOf(5);
    EXPECT_FALSE(output.Flush());
  }
  EXPECT_THAT(streamer.chunks, testing::Each(Bytes{'N', 0, 0, 0, 5, 0, 0, 0}));

  output.Close();
  output.Open(streamer, CompressionMethod::Zstd);
  EXPECT_TRUE(output.Accepting());
}

}  // namespace
}  // namespace ZR::Store
