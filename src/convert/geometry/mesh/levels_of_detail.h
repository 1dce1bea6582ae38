#pragma once

#include <array>

#include "host/records/tessellation.h"

namespace ZR {

class VisitorContainer;

// What the host is asked for to get the two levels below a B-rep model's own tessellation.
std::array<const TessellationParameters*, 2> ExtraLevels(bool coarsest);

// Has the host replace the model's tessellation by one of that level, and walks the new one.
Status WalkLevel(Entity brepModel, const TessellationParameters& level,
                 VisitorContainer& container);

}  // namespace ZR
