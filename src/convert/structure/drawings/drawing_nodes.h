// The nodes of drawings. Each of these pushes its entity on the stack of owners, for the caller to
// pop. Under an owner that has no node, nothing else happens.

#pragma once

#include "convert/structure/views/markup_links.h"
#include "traversal/holders.h"

namespace ZR {

// A sheet that asks for a frame gets one, as an instance and a reference named "frame".
void OpenDrawingSheet(WriterContext& context, const DrawingSheetHolder& sheet);

// A view gets a reference for each block and each fill that the first pass has placed in it, and
// a batch for each markup.
void OpenDrawingView(WriterContext& context, Entity view, MarkupLinks& markups);

}  // namespace ZR
