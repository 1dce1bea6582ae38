#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_writer.h"
#include "base/bytes.h"

namespace ZR::Store {

// Readers take every value but Zstd as Lz4.
enum class CompressionMethod : uint32_t { Lz4 = 0, Zstd = 1 };

// The strategy of zstd, whose level is always 15. Any other value keeps the last call's strategy.
enum class CompressionMode : uint32_t { Fast = 0, Default = 1, Strongest = 2 };

inline constexpr uint32_t kCompressedBlockCode = 'Z';

// The start of a 'Z' record. The compressed bytes follow, padded with 0xFF to a multiple of 4.
struct CompressedBlockHeader {
  uint32_t code = kCompressedBlockCode;
  CompressionMethod method = CompressionMethod::Zstd;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
};
static_assert(sizeof(CompressedBlockHeader) == 16);

inline constexpr size_t kMinCompressibleSize = 512;
inline constexpr size_t kMaxCompressibleSize = 0x7E000000;

// Appends a 'Z' record that stands for `input`, which must not lie inside `out`. Returns false and
// leaves `out` as it was when the input's size is outside the limits above, or when compression
// does not save at least the header's 16 bytes. All callers share one zstd context and take turns.
bool CompressToBlockRecord(ByteSpan input, ByteWriter& out,
                           CompressionMethod method = CompressionMethod::Zstd,
                           CompressionMode mode = CompressionMode::Default);

// Appends what a block stands for. `data` begins after the header and must not lie inside `out`;
// bytes beyond the compressed size are ignored. Returns false and leaves `out` as it was for a
// damaged block. Nothing in the header is trusted: an uncompressed size that the data can't give is
// refused before anything is allocated.
bool DecompressBlock(const CompressedBlockHeader& header, ByteSpan data, Bytes& out);

// The same for a `record` that begins with its header.
bool DecompressBlockRecord(ByteSpan record, Bytes& out);

}  // namespace ZR::Store
