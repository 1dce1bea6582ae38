#pragma once

#include "traversal/decoders/markup_tess_block.h"
#include "traversal/holders.h"

namespace ZR {

// Runs through the code stream of a markup tessellation and appends its blocks, always at least
// one. In frame-draw mode polylines and matrices are multiplied by `scale`.
//
// Fails at the first instruction that needs a word or a number that is not there, or when the
// fills together have more coordinates than the pool. The blocks made up to then stay, and hold
// nothing of that instruction.
Status DecodeMarkupTessellation(const TessBaseData& base, const TessMarkupData& markup,
                                bool modeArgument, MarkupTessBlockList& blocks, double scale);

// Decodes a tessellation that a walk has reported. Of a bad stream it gives what is sound.
void DecodeTessMarkup(const TessMarkupHolder& tessellation, MarkupTessBlockList& blocks,
                      double scale);

// Decodes a markup's own tessellation and then that of each leader. Fails only when the host can't
// give the markup's own.
Status DecodeMarkupLeaders(const MarkupHolder& markup, MarkupTessBlockList& blocks, double scale);

// Decodes the tessellation of an item or a drawing block, if it has one and that is a markup's.
Status DecodeRiMarkupTessellation(const HostDataHolder& item, MarkupTessBlockList& blocks,
                                  double scale);

}  // namespace ZR
