/*
 * Feeds hand-packed bytes to the stream reader and checks what it makes of them and what it
 * refuses. Small builders pack single records, Opening packs the model, mesh 1 and matrix 1 that
 * the others refer to, and Packed joins them into one buffer. An entity must come before the
 * record that names it, so the order within a buffer matters. Record codes are written as numbers
 * here, while CodesOf shows many as letters, such as 77 as M.
 */
#include "support/stream_reader.h"

#include <gmock/gmock.h>

#include "store/compression.h"
#include "support/packed.h"
#include "support/thrown_text.h"

// Every other test trusts the reader to be strict, so its refusals are tested on bytes by hand.

namespace ZR::Testing {
namespace {

using namespace Streamed;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kModel = kFirstAttachedModel;
constexpr uint32_t kInclude = 0xFFFFFFFE;
constexpr uint64_t kRootPath = ~uint64_t{0};
constexpr KeyPerKind kNoMaterials = {kAbsent, kAbsent, kAbsent};

// The first nine values are the identity, the tenth is the shift along x, and those left out are
// 0.
Bytes Shift(uint32_t key, double x) {
  return Packed(176, key, Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, x});
}
Bytes Red(uint32_t key) { return Packed(83, key, Colour{1, 0, 0, 1}); }

// Base 0 and matrix 0 mean a mesh of its own; with a base, the mesh shows that one's geometry
// through the matrix.
Bytes MeshRecord(uint32_t key, uint32_t base = 0, uint32_t matrix = 0) {
  return Packed(77, kModel, key, base, matrix, kNoMaterials, KeyPerKind{}, Bounds{});
}

// Three points, so 2 is the highest index that names one; a lastIndex of 3 makes the record
// invalid.
Bytes Triangle(uint32_t key, uint16_t lastIndex = 2) {
  return Packed(81, key, 0, 3, 3, 0, 0, 1, 0, 0, Float3{0, 0, 0}, Float3{1, 0, 0}, Float3{0, 1, 0},
                std::array<uint16_t, 4>{0, 1, lastIndex, 0xFFFF}, 0, 3, 0);
}

Bytes InstanceRecord(uint32_t mesh, uint32_t matrix, uint32_t material = kAbsent) {
  return Packed(73, kInclude, 1, 0, kRootPath, mesh, matrix, material, kAbsent, kAbsent,
                KeyPerKind{}, 0, 7, 0, 0);
}

// A model that is placed at x = 100, with mesh 1 and matrix 1.
Bytes Opening() {
  return Packed(86, 76, 76, kRootModel, 0, 51, kRootModel, kModel, 0, 3, 78, kModel, Shift(9, 100),
                105, kInclude, kModel, 9, 111, 64, 1, 5, 79, 1, 5, 0, kRootPath, Bounds{},
                MeshRecord(1), Shift(1, 10));
}

Bytes Compressed(const Bytes& records, Store::CompressionMethod method) {
  ByteWriter block;
  EXPECT_TRUE(Store::CompressToBlockRecord(records, block, method));
  return block.Take();
}

TEST(StreamReader, PlacesGeometryThroughDerivedMeshInstanceAndPlacement) {
  StreamReader reader;
  reader.Feed(Opening());
  const Bytes doubling = Packed(176, 2, Matrix{2, 0, 0, 0, 2, 0, 0, 0, 2});
  EXPECT_EQ(CodesOf(reader.Feed(Packed(doubling, MeshRecord(2, 1, 2), InstanceRecord(2, 1)))),
            "176 M I");
  // An instance may come before its geometry, which here belongs to the base mesh 1 and not to the
  // mesh 2 that it names.
  EXPECT_EQ(reader.PlacedInstances().at(0).geometry, nullptr);

  // The steps apply from the inside out: x = 1 is doubled to 2 by the derived mesh, shifted by 10
  // by the instance and by 100 by the placement, which gives 112.
  reader.Feed(Triangle(1));
  EXPECT_THAT(reader.PlacedInstances().at(0).triangles,
              ElementsAre(ElementsAre(Point{110, 0, 0}, Point{112, 0, 0}, Point{110, 2, 0})));
}

TEST(StreamReader, ExpandsBlocksAndBatches) {
  const Bytes data(1000, 'x');
  const Bytes batch =
      Compressed(Packed(100, kModel, 4, 1000, data), Store::CompressionMethod::Zstd);
  // A group gives its size in words, 250, where the keyed data above give theirs in bytes, 1000.
  const Bytes group = Packed(71, 1, 250, data);
  StreamReader reader;
  reader.Feed(Packed(78, kModel, 68, static_cast<uint32_t>(batch.size()), batch,
                     Compressed(group, Store::CompressionMethod::Lz4)));
  // The wrappers leave no codes of their own: what they held is listed as if it had been sent
  // plainly.
  EXPECT_EQ(CodesOf(reader.Records()), "N d G");
  EXPECT_EQ(reader.Content().keyedData.at(4), data);
}

TEST(StreamReader, AcceptsAgainWhatWasEjectedDetachedOrReset) {
  // Each of these takes back something that was sent: a mesh's geometry, the attached model, or
  // everything. Without it, the record fed next would be refused as sent twice.
  const Bytes ejection = Packed(48, kModel, 1, 0x20000007);
  const Bytes detachment = Packed(48, kRootModel, kInclude, 11, 48, kModel, kModel, 9);
  const Bytes reset = Packed(52, 4, 1);
  StreamReader reader;
  reader.Feed(Packed(Opening(), Triangle(1), ejection, Triangle(1)));
  reader.Feed(Packed(detachment, MeshRecord(1)));
  EXPECT_TRUE(reader.Picture().placements.empty());
  // The 109 record reports material 5 as missing, and that is enough for an instance to name it.
  reader.Feed(Packed(reset, Opening(), 109, kModel, 5, 3, InstanceRecord(1, 1, 5)));
  EXPECT_EQ(reader.Content().instances.size(), 1u);
}

TEST(StreamReader, RefusesWhatTheFormatDoesNotAllow) {
  const Bytes missingMatrix = Packed(109, kModel, 5, 4);
  // Each case follows Opening, so a lone MeshRecord(1) is already a repeat. In the padding case,
  // "a" and its NUL fill two bytes, and the two that complete the word should be 0 but hold 1. In
  // the case with two 78 records, the material goes to model 1 and the instance to kModel, which
  // must not see it.
  const std::pair<Bytes, const char*> cases[] = {
      {Packed(119, 0, 0), "unknown record code"},
      {Packed(Red(1), uint8_t{0}), "end inside a record"},
      {Packed(83, 1, 0), "cut short"},
      {Packed(85, 2, "a", uint16_t{1}), "padding"},
      {Packed(100, kModel, 1, 0), "D batches"},
      {Packed(Red(1), Red(1)), "sent twice"},
      {MeshRecord(1), "sent twice"},
      {Packed(Triangle(1), Triangle(1)), "sent twice"},
      {Packed(InstanceRecord(1, 1), InstanceRecord(1, 1)), "sent twice"},
      {Packed(missingMatrix, missingMatrix), "reported twice"},
      {InstanceRecord(2, 1), "entity 2 of kind 7 before"},
      {InstanceRecord(1, 2), "entity 2 of kind 4 before"},
      {Packed(78, 1, Red(2), 78, kModel, InstanceRecord(1, 1, 2)), "entity 2 of kind 3 before"},
      {Packed(103, 2, 1), "entity 1 of kind 8 before"},
      {Triangle(2), "comes before"},
      {Triangle(1, 3), "names no vertex"},
  };
  for (const auto& [bytes, complaint] : cases) {
    StreamReader reader;
    reader.Feed(Opening());
    EXPECT_THAT(ThrownText<StreamError>([&] { reader.Feed(bytes); }), HasSubstr(complaint));
  }
}

}  // namespace
}  // namespace ZR::Testing
