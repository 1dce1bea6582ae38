/*
 * Checks ByteWriter and ByteReader against exact bytes, and that a failed read leaves the position
 * alone.
 */
#include <gmock/gmock.h>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace ZR::Testing {
namespace {

using testing::ElementsAre;

TEST(Bytes, ValuesAreWrittenWithoutGapsAndReadAtAnyAlignment) {
  ByteWriter out;
  out.AppendTerminated("ab");
  out.Append(uint16_t{0});
  out.AppendArray(std::vector<uint16_t>{3, 4});
  // Nine bytes are written by now, six of them from byte 3 on; two of 0xFF bring those six to
  // eight.
  out.Pad(/*start=*/3, 0xFF);
  out.Overwrite(3, uint16_t{0x0201});
  EXPECT_THAT(out.View(), ElementsAre('a', 'b', 0, 1, 2, 3, 0, 4, 0, 0xFF, 0xFF));

  ByteReader in(out.View());
  EXPECT_EQ(in.ReadTerminated(), "ab");
  EXPECT_EQ(in.Read<uint16_t>(), 0x0201);
  EXPECT_THAT(in.ReadArray<uint16_t>(2), ElementsAre(3, 4));
  EXPECT_EQ(in.Remaining(), 2u);
}

TEST(Bytes, ReadingPastTheEndThrowsAndTakesNothing) {
  const Bytes bytes = {1, 2, 3, 4, 5};
  ByteReader in(bytes);
  EXPECT_THROW(in.Read<double>(), OutOfBytes);
  // None of the five bytes is zero, so there is no end to find.
  EXPECT_THROW(in.ReadTerminated(), OutOfBytes);
  EXPECT_THROW(in.ReadArray<uint32_t>(uint64_t{1} << 62), OutOfBytes);  // its size wraps to 0
  EXPECT_EQ(in.Position(), 0u);
}

}  // namespace
}  // namespace ZR::Testing
