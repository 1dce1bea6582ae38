#include "store/images/stb_guards.h"

#include <algorithm>
#include <string_view>

namespace ZR::Store {
namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr size_t kLongestHuffmanCode = 16;
constexpr uint32_t kMostHuffmanCodes = 256;

enum class JpegMarker : uint8_t {
  StuffedByte = 0x00,
  HuffmanTables = 0xC4,
  FirstRestart = 0xD0,
  StartOfImage = 0xD8,  // Follows the last restart.
  EndOfImage = 0xD9,
};

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
constexpr uint32_t kPngDataChunk = 0x49444154;  // "IDAT"
constexpr uint32_t kPngEndChunk = 0x49454E44;   // "IEND"

// A PNG file has at least a bit for each pixel, which deflate shrinks 1032 times at best. A JPEG
// file has at least a bit for 64 pixels, or for 256 when all its components are subsampled.
constexpr uint64_t kMostPngPixelsPerByte = 8 * 1032;
constexpr uint64_t kMostOtherPixelsPerByte = 8 * 256;

// Reads as stb does: big-endian, and zeros after the end.
class Cursor {
 public:
  explicit Cursor(ByteSpan bytes) : rest_(bytes) {}

  size_t Remaining() const { return rest_.size(); }
  void Skip(size_t count) { rest_ = rest_.subspan(std::min(count, rest_.size())); }
  void SkipTo(uint8_t byte) { rest_ = {std::ranges::find(rest_, byte), rest_.end()}; }

  template <typename T>
  T Read() {
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i, Skip(1)) {
      value = value << 8 | (rest_.empty() ? 0 : rest_.front());
    }
    return static_cast<T>(value);
  }

 private:
  ByteSpan rest_;
};

// Steps over scan data and padding. The end of the file counts as the end of the image.
JpegMarker NextMarker(Cursor& in) {
  in.SkipTo(kMarkerPrefix);
  while (in.Remaining() > 0) {
    if (const auto byte = in.Read<uint8_t>(); byte != kMarkerPrefix) return JpegMarker{byte};
  }
  return JpegMarker::EndOfImage;
}

bool HasSegment(JpegMarker marker) {
  return marker != JpegMarker::StuffedByte &&
         (marker < JpegMarker::FirstRestart || marker > JpegMarker::StartOfImage);
}

// A table is its number, how many codes it has of each length, and a byte for each code. stb reads
// one that begins inside the segment whole.
bool HuffmanTablesFit(Cursor in, size_t segmentSize) {
  for (size_t used = 0; used < segmentSize;) {
    in.Skip(1);
    uint32_t codeCount = 0;
    for (size_t i = 0; i < kLongestHuffmanCode; ++i) codeCount += in.Read<uint8_t>();
    if (codeCount > kMostHuffmanCodes) return false;
    in.Skip(codeCount);
    used += 1 + kLongestHuffmanCode + codeCount;
  }
  return true;
}

bool PngDataChunksFit(ByteSpan chunks) {
  constexpr size_t kChecksumSize = 4;
  for (Cursor in(chunks); in.Remaining() > 0;) {
    const auto length = in.Read<uint32_t>();
    const auto type = in.Read<uint32_t>();
    if (type == kPngEndChunk) break;
    if (type == kPngDataChunk && length > in.Remaining()) return false;
    in.Skip(length + kChecksumSize);
  }
  return true;
}

bool IsPng(ByteSpan file) {
  return file.size() >= kPngSignature.size() &&
         std::ranges::equal(file.first(kPngSignature.size()), AsBytes(kPngSignature));
}

}  // namespace

bool StbCanParse(ByteSpan file) {
  Cursor in(file);
  if (file.empty() || file.front() != kMarkerPrefix) return true;
  for (JpegMarker marker; (marker = NextMarker(in)) != JpegMarker::EndOfImage;) {
    if (!HasSegment(marker)) continue;
    // The length counts itself.
    const size_t size = std::max<size_t>(in.Read<uint16_t>(), sizeof(uint16_t)) - sizeof(uint16_t);
    if (marker == JpegMarker::HuffmanTables && !HuffmanTablesFit(in, size)) return false;
    in.Skip(size);
  }
  return true;
}

bool HoldsWhatItClaims(ByteSpan file, uint64_t pixelCount) {
  if (!IsPng(file)) return pixelCount / kMostOtherPixelsPerByte <= file.size();
  return pixelCount / kMostPngPixelsPerByte <= file.size() &&
         PngDataChunksFit(file.subspan(kPngSignature.size()));
}

}  // namespace ZR::Store
