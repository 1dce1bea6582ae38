#pragma once

#include <cstdint>
#include <optional>

#include "zr/store/model.h"

namespace ZR {

// The physically based material behind `index`, which names a host material or a chain of texture
// applications. A host material is physically based when it carries a real-valued attribute with
// one of the known titles; any other gives nothing. The images and the texture matrices go into
// `model`; the material itself is the caller's to insert.
std::optional<Store::FullMaterial> ReadPbrMaterial(Store::Model& model, uint32_t index,
                                                   float alpha);

}  // namespace ZR
