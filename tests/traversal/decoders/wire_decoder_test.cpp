/*
 * Decodes small hand-made wires against a base of twelve coordinates, that is four points, so
 * offsets 0, 3, 6 and 9 name a point and 12 does not. The first test turns whole wires into
 * polylines of point numbers, in one list reused from case to case. The second asks a single
 * reader for the wires of a face, out of order and between failures.
 */
#include "traversal/decoders/wire_decoder.h"

#include <gmock/gmock.h>

#include <array>
#include <optional>

namespace ZR {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;
using Words = std::vector<uint32_t>;

constexpr std::array<double, 12> kCoordinates{};
constexpr TessBaseData kFourPoints{.coordinateCount = 12, .coordinates = kCoordinates.data()};

TEST(WireDecoder, ReadsPolylinesUpToTheFirstBadOne) {
  // A polyline is a count followed by offsets, and each offset is divided by three, rounding down:
  // 9, 7, 0 become points 3, 2, 0. In {2, 0, 3, 2, 6} the second count wants two words where one
  // is left, so only the first polyline is kept.
  const struct {
    Words words;
    std::vector<Words> polylines;
    Status status;
  } cases[] = {
      {{}, {{0, 1, 2, 3}}, Status::Ok},
      {{2, 0, 3, 0, kPolylineFlags | 3, 9, 7, 0}, {{0, 1}, {}, {3, 2, 0}}, Status::Ok},
      {{2, 0, 3, 2, 6}, {{0, 1}}, Status::Error},
      {{2, 0, 3, 2, 6, 12}, {{0, 1}}, Status::Error},
      {{0xFFFFFFFF, 0}, {}, Status::Error},
  };
  Polylines out;
  for (const auto& [words, polylines, status] : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    const Tess3DWireData wire{.wordCount = static_cast<uint32_t>(words.size()),
                              .words = words.data()};
    EXPECT_EQ(ReadPolylines(wire, kFourPoints, out), status);
    std::vector<Words> read;
    for (size_t i = 0; i < out.size(); ++i) read.emplace_back(out[i].begin(), out[i].end());
    EXPECT_EQ(read, polylines);
  }

  EXPECT_EQ(ReadPolylines({}, {}, out), Status::Ok);
  EXPECT_EQ(out.size(), 0U);
}

TEST(WireDecoder, ReadsTheWiresOfAFaceInAnyOrder) {
  const Words indices = {99, 0, 3, 3, 6, 9, 9, 12, 0};
  // Wire 0 begins at index 1, past the 99, and takes 0, 3. Wire 1 begins at 1 + 2 = 3, wire 3 at
  // 6, and wire 4 at 8, where just one of its two indices exists.
  const Words sizes = {2, kFaceWireFlags | 3, 0, 2, 2};
  const Tess3DData tess3D{.wireIndexCount = 9, .wireIndices = indices.data()};
  const TessFaceData face{.wireStart = 1, .wireCount = 5, .wireSizes = sizes.data()};
  FaceWireReader reader(tess3D, kFourPoints, face);
  const auto read = [&](uint32_t wire) -> std::optional<Words> {
    std::span<const uint32_t> offsets;
    if (Failed(reader.Read(wire, offsets))) return std::nullopt;
    return Words(offsets.begin(), offsets.end());
  };

  EXPECT_THAT(read(1), Optional(ElementsAre(3, 6, 9)));
  EXPECT_THAT(read(2), Optional(IsEmpty()));
  EXPECT_EQ(read(3), std::nullopt);  // Names a fifth point.
  EXPECT_EQ(read(4), std::nullopt);  // Runs past the indices.
  EXPECT_EQ(read(5), std::nullopt);
  // Reading back to the first wire after three failures shows that a failed read leaves the reader
  // usable.
  EXPECT_THAT(read(0), Optional(ElementsAre(0, 3)));
}

}  // namespace
}  // namespace ZR
