#pragma once

#include <string>

#include "fuzz/inputs.h"

namespace ZR::Fuzz {

// Opens the model directory or bundle and asks for all that a viewer can. The store may refuse the
// model at any point with its own exceptions; any other is let through.
void ViewModel(const std::string& path, const ModelSettings& settings);

}  // namespace ZR::Fuzz
