/*
 * Checks how the code words of markup tessellations become MarkupTessBlocks, mostly by comparing a
 * short text of the blocks. The fixture's Decode runs hand-written words over a pool in which
 * every number equals its position, so a printed x also tells where an instruction began to read.
 * The last two tests build their input with StandIn::MarkupWriter instead and enter through the
 * functions that take holders. All tests write to the member blocks, which Decode empties before
 * each run.
 */
#include "traversal/decoders/markup_decoder.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <numeric>

#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR::Testing {
namespace {

using Words = std::vector<uint32_t>;

// With neither the extra-data bit nor the matrix bit set, a word is a polyline. Its low bits still
// count arguments, so kPolyline | 1 has one argument word, which is passed over.
constexpr uint32_t kPolyline = 0;
constexpr uint32_t kMatrix = MarkupCode::kMatrixBit;

// The first word of an instruction. The second says how many pool numbers it takes, and then come
// its arguments: Op(Text, 1), 2, 0 takes two numbers and has the argument 0.
constexpr uint32_t Op(MarkupOp op, uint32_t argumentCount = 0) {
  return MarkupCode::kExtraDataBit | static_cast<uint32_t>(op) << MarkupCode::kOpShift |
         argumentCount;
}

// What differs from a new block. A point is written as its x alone.
std::string Describe(const MarkupTessBlock& block) {
  std::vector<std::string> parts;
  // The fold starts from the name and appends each value after a space, so without values the name
  // stands alone.
  const auto add = [&](bool present, const char* name, auto... values) {
    if (present) parts.push_back((name + ... + fmt::format(" {}", values)));
  };
  // The coordinates are added to the entry that add has just made, so points must be empty
  // whenever present is false.
  const auto list = [&](bool present, const char* name, const std::vector<Vec3d>& points) {
    add(present, name);
    for (Vec3d point : points) parts.back() += fmt::format(" {}", point.x);
  };
  add(block.faceView, "faceView", block.origin.x);
  add(block.frameDraw, "frameDraw", block.origin.x, block.frameDrawArgument);
  add(block.fixedSize, "fixedSize", block.origin.x, block.fixedSizeValue);
  add(block.symbol, "symbol", block.origin.x);
  add(block.HasColour(), "colour", block.colour.x, block.colour.y, block.colour.z);
  add(block.lineWidth != 1, "width", block.lineWidth);
  add(block.lineStipple != kNoIndex, "stipple", block.lineStipple);
  // Entries follow the order of these statements, not that of the instructions in the block.
  for (const MarkupFill& fill : block.fills) {
    add(true, "fill", fill.parameters[0], fill.parameters[1], fill.parameters[2]);
    for (const auto& loop : fill.loops) list(true, "loop", loop);
  }
  list(!block.polylineOffsets.empty(), "polyline", block.polylinePoints);
  list(!block.polygonOffsets.empty(), "polygon", block.polygonPoints);
  list(!block.triangleCorners.empty(), "triangles", block.triangleCorners);
  list(!block.points.empty(), "points", block.points);
  list(!block.cylinders.empty(), "cylinder", block.cylinders);
  for (const MarkupText& text : block.texts) {
    add(true, "text", text.x, text.y, text.font.family, text.font.style, text.font.height,
        text.attributes, '"' + text.text + '"');
  }
  return fmt::format("[{}]", fmt::join(parts, ", "));
}

std::string Describe(const MarkupTessBlockList& blocks) {
  std::string text;
  for (const MarkupTessBlock& block : blocks) text += Describe(block);
  return text;
}

class MarkupDecoderTest : public HostTest {
 protected:
  // Decodes over a pool of the numbers 0 to 17, with a scale of 10.
  Status Decode(const Words& codes) {
    std::vector<double> pool(18);
    std::iota(pool.begin(), pool.end(), 0);
    // The null entry tests a text that is announced but has no characters; it must read as an
    // empty string.
    const std::array<const char*, 2> texts = {"A", nullptr};
    const TessMarkupData markup{.codeCount = static_cast<uint32_t>(codes.size()),
                                .codes = codes.data(),
                                .textCount = 2,
                                .texts = texts.data()};
    blocks.clear();
    return DecodeMarkupTessellation({.coordinateCount = 18, .coordinates = pool.data()}, markup,
                                    true, blocks, 10);
  }

  MarkupTessBlockList blocks;
};

// A face view, frame or fixed-size mode opens with a nonzero number count and ends with 0. The
// opening counts do not make the decoder skip: after Op(FaceView, 4), 9 only the origin is taken,
// at 3, and the polyline inside is read from 6. In a frame, polyline points are multiplied by the
// scale, so 3 prints as 30, while polygon points are not. Colour, stipple and width last until
// changed.
TEST_F(MarkupDecoderTest, DecodesEachInstruction) {
  using enum MarkupOp;
  const uint32_t orange = StandIn::AddColour(1, 0.5, 0);
  // The font word 0x02ABC009 splits into style 2, height 0xABC = 2748 and attributes 9. The fill
  // announces 12 numbers but its loops of 1 and 2 points use 9, so the polyline after it starts at
  // 12. A text index past the end draws nothing, unknown instructions are skipped along with their
  // numbers and arguments, and a lone last word is ignored; none of these is an error.
  const std::vector<std::pair<Words, std::string>> cases = {
      {{}, "[]"},
      {{kPolyline, 6, kPolyline | 1, 9, 77, kPolyline}, "[polyline 0 3][polyline 6 9 12]"},
      {{Op(Fill, 5), 12, 4, 5, 6, 1, 2, kPolyline, 3},
       "[fill 4 5 6, loop 0, loop 3 6, polyline 12]"},
      {{Op(Triangles), 9, Op(Points), 6}, "[triangles 0 3 6][points 9 12]"},
      {{Op(Polygon), 9, Op(Polygon), 9}, "[polygon 0 3 6][polygon 9 12 15]"},
      {{Op(Cylinder), 6, Op(Symbol), 6, kPolyline, 3}, "[cylinder 0][symbol 6, polyline 12]"},
      {{kPolyline, 3, Op(FaceView, 4), 9, kPolyline, 3, Op(FaceView), 0, kPolyline, 3},
       "[polyline 0][faceView 3, polyline 6][polyline 9]"},
      {{Op(FrameDraw), 3, kPolyline, 3, Op(Polygon), 3},
       "[frameDraw 0 true, polyline 30][frameDraw 0 true, polygon 6]"},
      {{Op(FixedSize), 3, kPolyline | 1, 3, 77, Op(FixedSize), 0}, "[fixedSize 0 1, polyline 3][]"},
      {{Op(Colour, 1), 0, orange, kPolyline, 3, kPolyline, 3},
       "[colour 1 0.5 0, polyline 0][colour 1 0.5 0, polyline 3]"},
      {{Op(LineStipple, 1), 0, 4, kPolyline, 3, Op(LineStipple), 0}, "[stipple 4, polyline 0][]"},
      {{kPolyline, 3, Op(LineWidth), 1, kPolyline, 3, Op(LineWidth), 0},
       "[polyline 0][width 3, polyline 4][]"},
      {{Op(Font, 2), 0, 7, 0x02ABC009, Op(Text, 1), 2, 0, Op(Text, 1), 2, 1, Op(Text, 1), 2, 2},
       R"([text 0 1 7 2 2748 9 "A"][text 2 3 7 2 2748 9 ""][])"},
      {{kPolyline, 3, Op(MarkupOp{3}, 1), 3, 77, Op(MarkupOp{31}), 3, kPolyline, 3},
       "[polyline 0][polyline 9]"},
  };
  for (const auto& [codes, expected] : cases) {
    EXPECT_EQ(Decode(codes), Status::Ok) << expected;
    EXPECT_EQ(Describe(blocks), expected);
  }
}

TEST_F(MarkupDecoderTest, StopsAtAnInstructionThatRunsPastItsArrays) {
  using enum MarkupOp;
  // Each follows a polyline that leaves no number in the pool.
  const std::vector<Words> cases = {
      {kPolyline, 3},
      {kMatrix, 16},
      {Op(Triangles), 9},
      {Op(Points), 3},
      {Op(Polygon), 0xFFFFFFFF},
      {Op(Cylinder), 0},
      {Op(Symbol), 0},
      {Op(FaceView), 3},
      {Op(FixedSize), 3, 0},
      {Op(Colour, 1), 0},
      {Op(LineStipple, 1), 0},
      {Op(LineWidth), 1},
      {Op(Font, 2), 0, 1},
      {Op(Text, 1), 0},
      {Op(Text, 1), 2, 0},
      {Op(Fill, 2), 0, 0, 0},
      {Op(Fill, 4), 0, 0, 0, 0},
      {Op(Fill, 4), 0, 0, 0, 0, 0x55555556},
  };
  for (Words codes : cases) {
    SCOPED_TRACE(testing::PrintToString(codes));
    codes.insert(codes.begin(), {kPolyline, 18});
    // Asks for storage that ends at the last word, so that a memory checker can notice a read
    // beyond it.
    codes.shrink_to_fit();
    EXPECT_EQ(Decode(codes), Status::Error);
    // The failing instruction may or may not have opened a new block already. Either is accepted,
    // as long as the first polyline survives and nothing else is drawn.
    EXPECT_THAT(Describe(blocks),
                testing::AnyOf("[polyline 0 3 6 9 12 15]", "[polyline 0 3 6 9 12 15][]"));
  }
}

TEST_F(MarkupDecoderTest, FillsCannotCopyThePoolOverAndOver) {
  const uint32_t fill = Op(MarkupOp::Fill, 4);
  // Both fills announce 0 numbers, yet a loop of 6 points takes 18. The first uses up the pool, so
  // the second must fail; otherwise a few words could each copy the whole pool again.
  EXPECT_EQ(Decode({fill, 0, 1, 1, 1, 6, fill, 0, 2, 2, 2, 6}), Status::Error);
  EXPECT_EQ(Describe(blocks), "[fill 1 1 1, loop 0 3 6 9 12 15]");
}

TEST_F(MarkupDecoderTest, KeepsAStackOfMatrices) {
  const Matrix4 shifted = Matrix4::FromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3});
  const Matrix4 doubled = Matrix4::FromAxes({2, 0, 0}, {0, 2, 0}, {0, 0, 2});
  StandIn::MarkupWriter writer;
  // The first pop finds an empty stack and must do no harm. The later pushes multiply: shifted
  // inside doubled moves by (2, 4, 6).
  writer.PopMatrix().PushMatrix({}).Polyline({{}}).PushMatrix(doubled).PushMatrix(shifted);
  writer.Polyline({{}}).PopMatrix().Polyline({{}});
  writer.BeginMode(MarkupOp::FrameDraw, {}).PushMatrix(shifted).Result().behaviour = 8;
  DecodeTessMarkup(TessMarkupHolder(writer), blocks, 10);

  std::vector<Matrix4> matrices;
  for (const MarkupTessBlock& block : blocks) matrices.push_back(block.matrix);
  // Six blocks for three polylines, as a change of matrix or mode can leave a block with nothing
  // drawn. The last matrix combines doubled, the frame's scale of 10 on x and y only, and shifted:
  // (1, 2, 3) becomes (10, 20, 3) and then (20, 40, 6).
  EXPECT_THAT(
      matrices,
      testing::ElementsAre(
          Matrix4(), doubled, Matrix4::FromAxes({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 4, 6}),
          doubled, doubled, Matrix4::FromAxes({20, 0, 0}, {0, 20, 0}, {0, 0, 2}, {20, 40, 6})));
  EXPECT_EQ(blocks.front().behaviour, 8);
}

TEST_F(MarkupDecoderTest, DecodesLeadersAndItemsEachFromAFreshState) {
  using StandIn::MarkupWriter;
  // The leader draws first and opens its frame afterwards, and the markup leaves its own frame
  // open. A state carried over would therefore put the leader's polyline in a frame.
  auto& leader = StandIn::Add<StandIn::Leader>();
  leader.tessellation = MarkupWriter().Polyline({{2, 0, 0}}).BeginMode(MarkupOp::FrameDraw, {});
  auto& markup = StandIn::AddMarkup("", MarkupWriter().BeginMode(MarkupOp::FrameDraw, {1, 0, 0}));
  markup.markupType = kTextMarkupType;
  // The null leader is passed over without an error.
  markup.leaders = {Entity{}, leader};
  EXPECT_EQ(DecodeMarkupLeaders(MarkupHolder(markup), blocks, 1), Status::Ok);
  EXPECT_EQ(Describe(blocks), "[frameDraw 1 true][polyline 2][frameDraw 0 false]");

  blocks.clear();
  auto& item = StandIn::AddTriangle();
  // The triangle's own tessellation is not markup. That counts as success and adds no block, as
  // the text compared below confirms.
  EXPECT_EQ(DecodeRiMarkupTessellation(EntityHolder(item), blocks, 1), Status::Ok);
  item.tessellation = leader.tessellation;
  EXPECT_EQ(DecodeRiMarkupTessellation(EntityHolder(item), blocks, 1), Status::Ok);
  EXPECT_EQ(Describe(blocks), "[polyline 2][frameDraw 0 false]");

  // Both functions must hand on the status of the failed call unchanged, not turn it into a
  // general error.
  StandIn::FailFunction("KVXTessBaseGet", Status{-9});
  EXPECT_EQ(DecodeMarkupLeaders(MarkupHolder(markup), blocks, 1), Status{-9});
  EXPECT_EQ(DecodeRiMarkupTessellation(EntityHolder(item), blocks, 1), Status{-9});
}

}  // namespace
}  // namespace ZR::Testing
