/*
 * Turns drawing calls into the codes and coordinates of one markup tessellation. Each call packs
 * its arguments into words and doubles and ends in Write, which appends them and returns the
 * writer, so that calls chain in drawing order. No offsets are stored: a reader must step through
 * both arrays together, by the counts that each instruction carries.
 */
#include "standin/shapes/markup_writer.h"

namespace ZR::StandIn {
namespace {

std::vector<double> Flatten(const std::vector<Vec3d>& points) {
  std::vector<double> doubles;
  for (const Vec3d point : points) doubles.insert(doubles.end(), {point.x, point.y, point.z});
  return doubles;
}

}  // namespace

MarkupWriter& MarkupWriter::Polyline(const std::vector<Vec3d>& points) {
  return Write(0, {}, Flatten(points));
}

MarkupWriter& MarkupWriter::Triangles(const std::vector<Vec3d>& corners) {
  return Instruction(MarkupOp::Triangles, {}, Flatten(corners));
}

MarkupWriter& MarkupWriter::Polygon(const std::vector<Vec3d>& points) {
  return Instruction(MarkupOp::Polygon, {}, Flatten(points));
}

MarkupWriter& MarkupWriter::Fill(uint32_t pattern, const std::vector<std::vector<Vec3d>>& loops) {
  // The size of each loop follows these three words, and the points of all loops run on as
  // doubles. Loops of 4 and 3 points give the words pattern, 0, 0, 4, 3 and 21 doubles.
  std::vector<uint32_t> words = {pattern, 0, 0};
  std::vector<Vec3d> points;
  for (const auto& loop : loops) {
    words.push_back(static_cast<uint32_t>(loop.size()));
    points.insert(points.end(), loop.begin(), loop.end());
  }
  return Instruction(MarkupOp::Fill, words, Flatten(points));
}

MarkupWriter& MarkupWriter::Font(uint32_t height, uint32_t family, uint8_t style,
                                 uint8_t attributes) {
  constexpr int kStyleShift = 24;
  constexpr int kHeightShift = 12;
  // Nothing is masked, so a height of 4096 or more would run into the style bits. Height 3, style
  // 1 and attributes 2 pack to 0x01003002.
  return Instruction(MarkupOp::Font, {family, uint32_t{style} << kStyleShift |
                                                  height << kHeightShift | attributes});
}

MarkupWriter& MarkupWriter::Label(Text text, Point2 position) {
  const auto index = static_cast<uint32_t>(tess_.texts.size());
  tess_.texts.push_back(std::move(text));
  return Instruction(MarkupOp::Text, {index}, {position.x, position.y});
}

MarkupWriter& MarkupWriter::Colour(uint32_t colour) {
  return Instruction(MarkupOp::Colour, {colour});
}

MarkupWriter& MarkupWriter::PushMatrix(const Matrix4& matrix) {
  return Write(MarkupCode::kMatrixBit, {}, {matrix.elements.begin(), matrix.elements.end()});
}

// Has the same header bit as PushMatrix; the absence of doubles is what marks the pop.
MarkupWriter& MarkupWriter::PopMatrix() { return Write(MarkupCode::kMatrixBit, {}, {}); }

MarkupWriter& MarkupWriter::BeginMode(MarkupOp mode, Vec3d origin) {
  return Instruction(mode, {}, Flatten({origin}));
}

// The missing origin tells the end of a mode from its beginning.
MarkupWriter& MarkupWriter::EndMode(MarkupOp mode) { return Instruction(mode, {}); }

MarkupWriter& MarkupWriter::Instruction(MarkupOp op, const std::vector<uint32_t>& words,
                                        const std::vector<double>& doubles) {
  return Write(MarkupCode::kExtraDataBit | static_cast<uint32_t>(op) << MarkupCode::kOpShift, words,
               doubles);
}

MarkupWriter& MarkupWriter::Write(uint32_t header, const std::vector<uint32_t>& words,
                                  const std::vector<double>& doubles) {
  // The word count shares this word with the flag and the op, so it must stay below their bits.
  tess_.codes.push_back(header | static_cast<uint32_t>(words.size()));
  tess_.codes.push_back(static_cast<uint32_t>(doubles.size()));
  tess_.codes.insert(tess_.codes.end(), words.begin(), words.end());
  tess_.coordinates.insert(tess_.coordinates.end(), doubles.begin(), doubles.end());
  return *this;
}

}  // namespace ZR::StandIn
