#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The framing of streams and digests, as a reader that has only the format's description sees it.
// On purpose it shares no code, constant or struct with the writers, so that a mistake in them
// cannot cancel itself out.

namespace ZR::Testing {

// The bytes are not what the format allows.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Most record codes are a character ('I', 'M', '3'). These are not.
constexpr uint32_t kLinePatternCode = 156;
constexpr uint32_t kTexturedMaterialCode = 166;
constexpr uint32_t kMatrixCode = 176;

constexpr uint32_t kAbsent = 0xFFFFFFFF;

// One whole record.
struct RawRecord {
  uint32_t code = 0;
  // The stream index that the last 'N' before the record named. Set by StreamReader.
  uint32_t model = kAbsent;
  // The code included.
  std::vector<uint8_t> bytes;

  // The 32-bit word with this index; word 0 is the code.
  uint32_t Word(size_t index) const;
  std::vector<uint32_t> Words() const;
};

// Reads little-endian fields one after another. Running past the end is a StreamError.
class FieldCursor {
 public:
  explicit FieldCursor(std::span<const uint8_t> bytes) : rest_(bytes) {}

  size_t Left() const { return rest_.size(); }
  std::span<const uint8_t> Take(uint64_t count);

  template <typename T>
  T Read() {
    T value;
    std::memcpy(&value, Take(sizeof(T)).data(), sizeof(T));
    return value;
  }

  template <typename T>
  std::vector<T> ReadList(uint64_t count) {
    const std::span<const uint8_t> bytes = Take(count * sizeof(T));
    std::vector<T> values(count);
    if (count > 0) std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
  }

  uint32_t Word() { return Read<uint32_t>(); }

  // Reads bytes that the format fixes: reserved fields and padding.
  void ExpectFill(uint64_t count, uint8_t fill);

 private:
  std::span<const uint8_t> rest_;
};

// How the records of a stream were wrapped.
struct Wrappers {
  size_t zstdBlocks = 0;
  size_t lz4Blocks = 0;
  size_t dataBatches = 0;
  // If set, it is shown what each 'Z' block holds.
  std::function<void(std::span<const uint8_t>)> onBlock;
};

// Cuts a stream, or a stream file of a model directory, into records. A 'Z' block and a 'D' batch
// are replaced by the records they hold. Throws on an unknown code and on a left-over byte.
std::vector<RawRecord> SplitStream(std::span<const uint8_t> bytes, Wrappers* wrappers = nullptr);

// The same for a digest file, whose records have layouts of their own. A group header '1' is a
// record, followed by the records it announces.
std::vector<RawRecord> SplitDigest(std::span<const uint8_t> bytes);

// The codes separated by spaces, as in "N 176 S I".
std::string CodesOf(std::span<const RawRecord> records);

}  // namespace ZR::Testing
