#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/matrix4.h"
#include "host/records/tessellation.h"

namespace ZR {

// How the content of a block is drawn. A new block carries on with the state of the one before.
struct MarkupDrawingState {
  // The modes that MarkupOp::FaceView, FrameDraw, Symbol and FixedSize switch on.
  bool faceView = false;
  bool frameDraw = false;
  bool symbol = false;
  bool fixedSize = false;

  bool frameDrawArgument = false;  // The decoder's mode argument, once frameDraw has been on.
  Vec3d origin;                    // Of the mode that was switched on last.
  uint32_t fixedSizeValue = 0;
  uint8_t behaviour = 0;  // TessMarkupData::behaviour.

  Vec3d colour = {-1, -1, -1};  // Red, green, blue.
  double lineWidth = 1.0;
  uint32_t lineStipple = kNoIndex;

  bool HasColour() const { return colour.x >= 0; }

  // Whether the content stands at `origin` and faces the viewer.
  bool IsPlaced() const { return faceView || frameDraw; }
};

struct MarkupFill {
  std::vector<std::vector<Vec3d>> loops;
  std::array<uint32_t, 3> parameters{};

  // An index into the host's fill patterns.
  uint32_t PatternIndex() const { return parameters[0]; }
};

struct MarkupText {
  double x = 0;
  double y = 0;
  FontKeyData font;
  uint32_t attributes = 0;
  std::string text;
};

// One piece of a markup's graphics. A block has any number of fills, which come first in the code
// stream, and at most one other thing: a polyline, a polygon, a text, or one list of the rest.
struct MarkupTessBlock : MarkupDrawingState {
  Matrix4 matrix;

  // Each list of offsets is empty, or {0, the number of points}; that number can be 0.
  std::vector<uint32_t> polylineOffsets;
  std::vector<Vec3d> polylinePoints;
  std::vector<uint32_t> polygonOffsets;
  std::vector<Vec3d> polygonPoints;

  std::vector<Vec3d> triangleCorners;  // Three for each triangle.
  std::vector<Vec3d> points;
  std::vector<Vec3d> cylinders;
  std::vector<MarkupFill> fills;
  std::vector<MarkupText> texts;

  // Fills do not count.
  bool HoldsData() const {
    return !polylineOffsets.empty() || !polygonOffsets.empty() || !triangleCorners.empty() ||
           !points.empty() || !cylinders.empty() || !texts.empty();
  }
};

using MarkupTessBlockList = std::vector<MarkupTessBlock>;

}  // namespace ZR
