#pragma once

// Models to convert. Each function builds one in the stand-in and gives its model file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/entity.h"

namespace ZR::Sample {

// A small assembly with every kind of content that the plug-in converts.
Entity BuildShowcase();

// One occurrence, "cube", of a red B-rep cube from (0, 0, 0) to (10, 10, 10).
Entity BuildCube();

Entity BuildEmpty();

// Distinct parts of 20,000 triangles each, the last one of what is left: grids with noisy heights.
Entity BuildTerrain(uint32_t triangleCount);

// Occurrences of 100 distinct B-rep boxes, each named, moved and turned, in a tree ten wide.
Entity BuildAssembly(uint32_t leafCount);

// Exactly that many placed boxes of 100 distinct parts, reached through uses of shared
// subassemblies ten wide that nest up to four deep. A root "product" holds as many uses of the
// deepest ones as fit, then fewer than ten of each shallower depth, down to placed parts.
Entity BuildSubassemblies(uint32_t leafCount);

// One part of small items, each with its own colour and an entity reference from the root.
Entity BuildStyled(uint32_t itemCount);

std::vector<std::string> SceneNames();

// A scene by its name, at a modest size unless one is given. Throws std::invalid_argument.
Entity BuildScene(std::string_view name, std::optional<uint32_t> size = {});

}  // namespace ZR::Sample
