#pragma once

// The parts of markups and drawings that are no part of their mesh, but get instances of their own.

#include <span>
#include <vector>

#include "convert/geometry/built_item.h"
#include "convert/geometry/mesh/markup_context.h"
#include "traversal/decoders/markup_tess_block.h"

namespace ZR {

// Appends the solid and the hatched areas of the blocks to the item, placed by the matrix in use.
// An area with any other kind of pattern is left out.
void CollectFills(std::span<const MarkupTessBlock> blocks, const MarkupContext& context,
                  BuiltItem& item);

// Appends those of a drawing block's entities that are pictures, and stores their images. One
// without a usable image keeps its place, with Store::kNoImage. One that the host can't give is
// left out, and its status returned once the others are done.
Status CollectPictures(std::span<const Entity> entities, MaterialResolver& materials,
                       std::vector<PictureRecord>& pictures);

}  // namespace ZR
