/*
 * Packs byte ranges into 'Z' records and back with zstd or LZ4. Both directions work at the end of
 * the output: it is grown to the largest size the result may have, filled by the library, then cut
 * to the real size, or to its old size on failure. Compressing takes a process-wide lock around
 * the one ZstdCompressor, while decompressing shares nothing and first checks that the claimed
 * size is possible.
 */
#include "store/compression.h"

#include <lz4.h>
#include <lz4hc.h>
#include <zstd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "base/byte_reader.h"

namespace ZR::Store {
namespace {

constexpr int kZstdLevel = 15;
// 0 makes zstd use the strategy that belongs to the level, which also undoes an earlier Fast or
// Strongest.
constexpr int kZstdDefaultStrategy = 0;
constexpr int kLz4Level = 9;
constexpr uint8_t kPadding = 0xFF;

// The most that one compressed byte can stand for. Four bytes of zstd can repeat a byte for a whole
// block; each length byte of LZ4 adds 255 to a match.
constexpr uint64_t kMaxZstdRatio = ZSTD_BLOCKSIZE_MAX / 4;
constexpr uint64_t kMaxLz4Ratio = 255;

class ZstdCompressor {
 public:
  // Holds until another known mode is set.
  void SetMode(CompressionMode mode) {
    switch (mode) {
      case CompressionMode::Fast: strategy_ = ZSTD_fast; break;
      case CompressionMode::Default: strategy_ = kZstdDefaultStrategy; break;
      case CompressionMode::Strongest: strategy_ = ZSTD_btultra2; break;
    }
  }

  // The compressed size, or 0 on failure.
  size_t Compress(ByteSpan input, std::span<uint8_t> room) {
    if (!context_) context_.reset(ZSTD_createCCtx());
    if (!context_) return 0;

    // A context whose last call failed takes no parameters until it is reset.
    ZSTD_CCtx_reset(context_.get(), ZSTD_reset_session_only);
    ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, kZstdLevel);
    ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_strategy, strategy_);
    const size_t size =
        ZSTD_compress2(context_.get(), room.data(), room.size(), input.data(), input.size());
    return ZSTD_isError(size) ? 0 : size;
  }

 private:
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context_{nullptr, ZSTD_freeCCtx};
  int strategy_ = kZstdDefaultStrategy;
};

// The compressed size, or 0 on failure.
size_t CompressLz4(ByteSpan input, std::span<uint8_t> room) {
  // The casts to int hold because the caller caps the input at 0x7E000000 bytes, for which LZ4's
  // bound is 2122219150, still below 2^31 - 1.
  return static_cast<size_t>(LZ4_compress_HC(
      reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(room.data()),
      static_cast<int>(input.size()), static_cast<int>(room.size()), kLz4Level));
}

size_t CompressionBound(CompressionMethod method, size_t size) {
  if (method == CompressionMethod::Zstd) return ZSTD_compressBound(size);
  return static_cast<size_t>(LZ4_compressBound(static_cast<int>(size)));
}

bool CanGive(CompressionMethod method, ByteSpan data, uint64_t size) {
  if (size > kMaxCompressibleSize || data.size() > kMaxCompressibleSize) return false;
  // 100 compressed bytes can claim at most 25500 bytes for LZ4 and 3276800 for zstd.
  if (method != CompressionMethod::Zstd) return size <= data.size() * kMaxLz4Ratio;

  // The value for an unreadable frame matches neither test below, as it is far above
  // kMaxCompressibleSize.
  const uint64_t frameSize = ZSTD_getFrameContentSize(data.data(), data.size());
  return (frameSize == size || frameSize == ZSTD_CONTENTSIZE_UNKNOWN) &&
         size <= data.size() * kMaxZstdRatio;
}

// The number of bytes produced. A zstd frame must fill `room`; for LZ4 that is only a bound.
std::optional<size_t> Decompress(CompressionMethod method, ByteSpan data, std::span<uint8_t> room) {
  if (method == CompressionMethod::Zstd) {
    const size_t size = ZSTD_decompress(room.data(), room.size(), data.data(), data.size());
    // An error code is a size_t too, but larger than any room that CanGive allows, so this
    // comparison refuses it as well.
    return size == room.size() ? std::optional(size) : std::nullopt;
  }
  const int size = LZ4_decompress_safe(
      reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(room.data()),
      static_cast<int>(data.size()), static_cast<int>(room.size()));
  return size >= 0 ? std::optional(static_cast<size_t>(size)) : std::nullopt;
}

}  // namespace

bool CompressToBlockRecord(ByteSpan input, ByteWriter& out, CompressionMethod method,
                           CompressionMode mode) {
  // The process has one context, because its tables take many megabytes at this level.
  static ZstdCompressor zstd;
  static std::mutex zstdMutex;
  const std::lock_guard lock(zstdMutex);

  // Set before the size check, so even a call that is refused decides the strategy for a later
  // call with an unknown mode.
  zstd.SetMode(mode);
  if (input.size() < kMinCompressibleSize || input.size() > kMaxCompressibleSize) return false;

  const size_t start = out.Size();
  const size_t dataStart = start + sizeof(CompressedBlockHeader);
  // Room for the worst case, made before the span is taken because growing can move the buffer.
  out.Resize(dataStart + CompressionBound(method, input.size()));
  const std::span<uint8_t> room = out.MutableView().subspan(dataStart);
  const size_t size =
      method == CompressionMethod::Zstd ? zstd.Compress(input, room) : CompressLz4(input, room);
  // 1000 input bytes are kept at 984 compressed bytes, since 984 + 16 = 1000, and given up at 985.
  if (size == 0 || size + sizeof(CompressedBlockHeader) > input.size()) {
    out.Resize(start);
    return false;
  }

  out.Overwrite(start,
                CompressedBlockHeader{.method = method,
                                      .compressedSize = static_cast<uint32_t>(size),
                                      .uncompressedSize = static_cast<uint32_t>(input.size())});
  out.Resize(dataStart + size);
  // compressedSize leaves the padding out: 601 compressed bytes and the header make 617, and three
  // bytes of 0xFF fill up to 620.
  out.Pad(start, kPadding);
  return true;
}

bool DecompressBlock(const CompressedBlockHeader& header, ByteSpan data, Bytes& out) {
  if (header.compressedSize > data.size()) return false;
  data = data.first(header.compressedSize);
  if (!CanGive(header.method, data, header.uncompressedSize)) return false;

  const size_t start = out.size();
  out.resize(start + header.uncompressedSize);
  const std::optional<size_t> size = Decompress(header.method, data, std::span(out).subspan(start));
  // Cuts LZ4 output to what was produced, so a claim of 4096 with 4000 real bytes adds 4000 and
  // succeeds; a failure adds nothing.
  out.resize(start + size.value_or(0));
  return size.has_value();
}

bool DecompressBlockRecord(ByteSpan record, Bytes& out) {
  ByteReader in(record);
  if (!in.Has<CompressedBlockHeader>()) return false;
  const auto header = in.Read<CompressedBlockHeader>();
  return header.code == kCompressedBlockCode &&
         DecompressBlock(header, in.ReadBytes(in.Remaining()), out);
}

}  // namespace ZR::Store
