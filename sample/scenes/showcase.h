#pragma once

// The showcase comes in sections, a file for each. A section adds its content under the root.

#include "standin/standin.h"

namespace ZR::Sample {

// Shared parts, a set, colours, textures, wires, points, a hidden part and attributes.
void AddShowcaseGeometry(StandIn::Occurrence& root);

}  // namespace ZR::Sample
