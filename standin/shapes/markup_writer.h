#pragma once

#include <vector>

#include "standin/geometry.h"
#include "standin/tessellation.h"

namespace ZR::StandIn {

// Writes the code stream of a new markup tessellation, and converts to its handle:
//
//   AddMarkup("note", MarkupWriter().Colour(red).Polyline({a, b}).Font(3).Label("A0"));
class MarkupWriter {
 public:
  MarkupWriter() : tess_(Add<TessMarkup>()) {}

  operator Entity() const { return tess_; }
  TessMarkup& Result() const { return tess_; }

  MarkupWriter& Polyline(const std::vector<Vec3d>& points);
  MarkupWriter& Triangles(const std::vector<Vec3d>& corners);
  MarkupWriter& Polygon(const std::vector<Vec3d>& points);
  MarkupWriter& Fill(uint32_t pattern, const std::vector<std::vector<Vec3d>>& loops);

  // The font sets the height of the labels after it.
  MarkupWriter& Font(uint32_t height, uint32_t family = 0, uint8_t style = 0,
                     uint8_t attributes = 0);
  MarkupWriter& Label(Text text, Point2 position = {});

  MarkupWriter& Colour(uint32_t colour);
  MarkupWriter& PushMatrix(const Matrix4& matrix);
  MarkupWriter& PopMatrix();

  // For MarkupOp::FaceView, FrameDraw and FixedSize.
  MarkupWriter& BeginMode(MarkupOp mode, Vec3d origin);
  MarkupWriter& EndMode(MarkupOp mode);

  // Any extra-data instruction, with the words that follow its first two.
  MarkupWriter& Instruction(MarkupOp op, const std::vector<uint32_t>& words,
                            const std::vector<double>& doubles = {});

 private:
  MarkupWriter& Write(uint32_t header, const std::vector<uint32_t>& words,
                      const std::vector<double>& doubles);

  TessMarkup& tess_;
};

}  // namespace ZR::StandIn
