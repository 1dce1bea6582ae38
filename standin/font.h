#pragma once

// The stand-in's one font, which KVXGlobalFontTextTessellationGet answers from. It draws the
// characters "018ABDILOT.-" and the space; any other is a hollow box.

#include <vector>

#include "standin/geometry.h"

namespace ZR::StandIn {

// A text begins at the origin. It is as high as its font key says, or 1 when that says 0, and each
// character begins that far to the right of the one before.

// The outlines of a character of height 1. The first runs counter-clockwise and the holes after it
// clockwise; each ends with its first point again.
std::vector<std::vector<Point2>> OutlinesOf(char character);

}  // namespace ZR::StandIn
