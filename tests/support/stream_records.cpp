/*
 * Cuts a run of bytes into records, working out the length of each one from its own header words.
 * SplitStream unwraps 'Z' blocks and 'D' batches by recursion and appends what they hold to one
 * list, so the records come out in stream order. SplitDigest has its own table of lengths and
 * checks groups instead of wrappers. Both tables fall back to SharedLength, which refuses codes it
 * does not know. The reads go through FieldCursor, so input that ends too early surfaces as a
 * StreamError.
 */
#include "support/stream_records.h"

#include <lz4.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>

namespace ZR::Testing {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t kZstdMethod = 1;
constexpr uint32_t kLz4Method = 0;

// Rounds up to the next multiple of 4: 5 becomes 8 / 4 * 4 = 8, while 0 and 8 stay as they are.
uint64_t Padded(uint64_t size) { return (size + 3) / 4 * 4; }

// Starts again at the front for each word, so a header that is cut off throws here, before any
// length is derived from it.
uint32_t WordAt(Bytes bytes, size_t index) {
  FieldCursor in(bytes);
  in.Take(4 * index);
  return in.Word();
}

std::string NameOf(uint32_t code) {
  // The range test comes first because isalnum is defined only for values of unsigned char and
  // EOF.
  const bool isCharacter = code < 128 && std::isalnum(static_cast<int>(code)) != 0;
  return isCharacter ? std::string(1, static_cast<char>(code)) : std::to_string(code);
}

// The length of the record at the front of `bytes`, for the kinds that streams and digests share.
uint64_t SharedLength(Bytes bytes) {
  // Words are widened to 64 bits so that the sums below cannot wrap: 4 * 0x40000000 would be 0 in
  // 32 bits and would pass for a short record.
  const auto word = [&](size_t index) -> uint64_t { return WordAt(bytes, index); };
  switch (WordAt(bytes, 0)) {
    case '2': return 16 + 4 * word(2);
    case '6': return 28;
    case 'A': return 16 + 4 * word(3);
    case 'P': return 24 + 4 * word(5);
    case 'S': return 24;
    case 'Y': return 16 + 4 * word(2) + 12 * word(3);
    case 'c': return 104;
    case 'i': return 16;
    case 'l': return 308;
    case 'v': return 48;
    // The word states the length of the whole record. Without the floor of 16, a stated 0 would
    // take nothing off the input and the caller's loop would not end.
    case 'y': return std::max<uint64_t>(word(2), 16);
    case kLinePatternCode: return 24 + 8 * word(4);
    case kMatrixCode: return 104;
    case kTexturedMaterialCode:
      return 108 + 4 * word(21) + 12 * (word(22) + word(23) + word(24) + word(25));
    default: throw StreamError("unknown record code " + NameOf(WordAt(bytes, 0)));
  }
}

uint64_t IndexedMeshLength(Bytes bytes) {
  const auto word = [&](size_t index) -> uint64_t { return WordAt(bytes, index); };
  const std::bitset<32> flags = word(2);
  // Each flag adds its field to every point: with bits 28 and 29 set the stride is 12 + 12 + 8 =
  // 32.
  const uint64_t stride = 12u + 12u * flags[28] + 8u * flags[29] + 4u * flags[30];
  // The three lists of 2-byte values are padded once, together: counts of 3, 0 and 0 give 6 bytes,
  // padded to 8.
  return 40 + word(3) * stride + Padded(2 * (word(4) + word(5) + word(6))) +
         12 * (word(7) + word(8) + word(9));
}

uint64_t StreamLength(Bytes bytes) {
  const auto word = [&](size_t index) -> uint64_t { return WordAt(bytes, index); };
  switch (WordAt(bytes, 0)) {
    case '0': return 16;
    case '3': return 20;
    case '4': return 12;
    case '5': return 16 + 8 * word(1);
    case 'B': return 32;
    // This length is not rounded up, so an odd batch is caught by the multiple-of-4 test in Split.
    case 'D': return 8 + word(1);
    case 'E': return 28 + Padded(word(6));
    case 'G': return 12 + 4 * word(2);
    case 'I': return 72;
    case 'M': return 68;
    case 'N': return 8;
    case 'Q': return IndexedMeshLength(bytes);
    case 'R': return 44 + 12 * (word(6) + word(7) + word(8));
    case 'T': return 16;
    case 'U': return 8 + Padded(word(1));
    case 'V': return 20;
    case 'Z': return 16 + Padded(word(2));
    case 'b': return 36;
    case 'd': return 16 + Padded(word(3));
    case 'e': return 20 + 4 * word(2);
    case 'g': return 12;
    case 'm': return 16;
    case 'o': return std::max<uint64_t>(word(1), 16);
    case 'p': return 12 + 24 * word(1);
    case 'r': return 12 + word(2);
    case 't': return 12;
    case 'u': return 12 + Padded(word(2));
    case 'x': return 24;
    default: return SharedLength(bytes);
  }
}

// Some letters have another layout here than in a stream, 'M' for example with 88 bytes instead of
// 68, so the two tables cannot be merged.
uint64_t DigestLength(Bytes bytes) {
  switch (WordAt(bytes, 0)) {
    case '1': return 16;
    case '7': return 48 + uint64_t{WordAt(bytes, 4)};
    case 'E': return 32;
    case 'G': return 24;
    case 'I': return 52;
    case 'M': return 88;
    case 'V': return 8;
    case 'd': return 24;
    case 'k': return 12;
    default: return SharedLength(bytes);
  }
}

// Cuts the first record off `bytes`.
RawRecord TakeRecord(Bytes& bytes, uint64_t length) {
  const uint32_t code = WordAt(bytes, 0);
  if (length > bytes.size()) throw StreamError("record " + NameOf(code) + " is cut short");
  const Bytes record = bytes.first(length);
  bytes = bytes.subspan(length);
  // The bytes are copied, so a record outlives the buffer it was cut from. Split relies on this
  // for expanded blocks, which are temporaries.
  return {.code = code, .bytes = {record.begin(), record.end()}};
}

std::vector<uint8_t> Expand(const RawRecord& block, Wrappers& wrappers) {
  FieldCursor in(block.bytes);
  const auto [code, method, packedSize, size] = in.Read<std::array<uint32_t, 4>>();
  const Bytes packed = in.Take(packedSize);
  in.ExpectFill(in.Left(), 0xFF);
  // The first test keeps size - 16 from wrapping below 0. With a size of 512 the packed bytes may
  // number at most 496.
  if (size < 512 || packedSize > size - 16) throw StreamError("a Z block that does not pay");

  std::vector<uint8_t> plain(size);
  size_t produced = 0;
  if (method == kZstdMethod) {
    ++wrappers.zstdBlocks;
    produced = ZSTD_decompress(plain.data(), plain.size(), packed.data(), packed.size());
  } else if (method == kLz4Method) {
    ++wrappers.lz4Blocks;
    produced = static_cast<size_t>(LZ4_decompress_safe(
        reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(plain.data()),
        static_cast<int>(packedSize), static_cast<int>(size)));
  }
  // One test covers all failures: both libraries' error results become huge values as size_t, and
  // an unknown method leaves 0, which is below the minimum of 512.
  if (produced != size) throw StreamError("a Z block does not expand to its stated size");
  if (wrappers.onBlock) wrappers.onBlock(plain);
  return plain;
}

struct Nesting {
  bool inBlock = false;
  bool inBatch = false;
};

void Split(Bytes bytes, Nesting nesting, Wrappers& wrappers, std::vector<RawRecord>& records) {
  while (!bytes.empty()) {
    RawRecord record = TakeRecord(bytes, StreamLength(bytes));
    if (record.bytes.size() % 4 != 0) throw StreamError("a record is not a multiple of 4 bytes");
    if (record.code == 'Z') {
      if (nesting.inBlock) throw StreamError("a Z block was compressed again");
      // The batch state is handed down, so a block inside a batch must still hold nothing but 'd'
      // records.
      Split(Expand(record, wrappers), {true, nesting.inBatch}, wrappers, records);
    } else if (record.code == 'D') {
      if (nesting.inBlock || nesting.inBatch) throw StreamError("a D batch was wrapped again");
      ++wrappers.dataBatches;
      Split(Bytes(record.bytes).subspan(8), {false, true}, wrappers, records);
    } else {
      if (nesting.inBatch != (record.code == 'd')) {
        throw StreamError("D batches hold all d records and nothing else");
      }
      records.push_back(std::move(record));
    }
  }
}

}  // namespace

uint32_t RawRecord::Word(size_t index) const { return WordAt(bytes, index); }

std::vector<uint32_t> RawRecord::Words() const {
  // Bytes after the last whole word are dropped. Split lets no such record through, but a '7'
  // record of a digest may have some.
  return FieldCursor(bytes).ReadList<uint32_t>(bytes.size() / 4);
}

std::span<const uint8_t> FieldCursor::Take(uint64_t count) {
  if (count > rest_.size()) throw StreamError("the bytes end inside a record");
  const Bytes taken = rest_.first(count);
  rest_ = rest_.subspan(count);
  return taken;
}

void FieldCursor::ExpectFill(uint64_t count, uint8_t fill) {
  if (!std::ranges::all_of(Take(count), [&](uint8_t byte) { return byte == fill; })) {
    throw StreamError("padding or a reserved field holds something else");
  }
}

std::vector<RawRecord> SplitStream(std::span<const uint8_t> bytes, Wrappers* wrappers) {
  Wrappers ignored;
  std::vector<RawRecord> records;
  // Counts are added to what the caller's Wrappers already holds, and stay there if a later record
  // throws.
  Split(bytes, {}, wrappers != nullptr ? *wrappers : ignored, records);
  return records;
}

std::vector<RawRecord> SplitDigest(std::span<const uint8_t> bytes) {
  std::vector<RawRecord> records;
  uint32_t announcedCode = 0;
  uint32_t announced = 0;
  while (!bytes.empty()) {
    const RawRecord& record = records.emplace_back(TakeRecord(bytes, DigestLength(bytes)));
    // Inside a group a record only counts down. A '1' record with the words 'M' and 2 makes the
    // next two records have to be 'M'; a count of 0 opens no group.
    if (announced > 0) {
      if (record.code != announcedCode) throw StreamError("a group holds a foreign record");
      --announced;
    } else if (record.code == '1') {
      announcedCode = record.Word(2);
      announced = record.Word(3);
    }
  }
  if (announced > 0) throw StreamError("a group is cut short");
  return records;
}

std::string CodesOf(std::span<const RawRecord> records) {
  std::string codes;
  for (const RawRecord& record : records) {
    if (!codes.empty()) codes += ' ';
    codes += NameOf(record.code);
  }
  return codes;
}

}  // namespace ZR::Testing
