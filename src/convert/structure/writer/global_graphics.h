#pragma once

namespace ZR {

class ModelTree;

// Gives the tree the host's tables of colours, materials and styles: all of them or, when one of
// the materials or styles can't be read, none.
void WriteGlobalGraphics(ModelTree& tree);

}  // namespace ZR
