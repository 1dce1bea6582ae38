#pragma once

namespace ZR {

class MaterialResolver;
class MatrixWriter;

// The surroundings in which a list of markup blocks is met.
struct MarkupContext {
  MaterialResolver& materials;
  MatrixWriter& matrices;
  bool inSheet = false;
  bool onScreen = false;
  float depthOffset = 0;  // Moves lines and solid fills along z. 0 outside drawing views.
};

}  // namespace ZR
