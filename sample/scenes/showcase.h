#pragma once

// The showcase comes in sections, a file for each. A section adds its content under the root.

#include "standin/standin.h"

namespace ZR::Sample {

// Shared parts, a set, colours, textures, wires, points, a hidden part and attributes.
void AddShowcaseGeometry(StandIn::Occurrence& root);

// A plate with a dimension, a datum feature and a GD&T frame, a note on the screen, saved views,
// layers and a filter.
void AddShowcaseMarkups(StandIn::Occurrence& root);

// A framed sheet with a view of lines, text, a solid fill, a hatch and a picture.
void AddShowcaseDrawing(StandIn::Occurrence& root);

// A cylinder, a cone, a sphere and a torus. Gives BIM data that relates them.
Entity AddShowcaseSolids(StandIn::Occurrence& root);

}  // namespace ZR::Sample
