#pragma once

#include <optional>

#include "traversal/holders.h"
#include "zr/store/scene.h"

namespace ZR {

// Sets `camera` to that of a default markup view, as an orthographic one that shows as much at the
// target. Any other view leaves it alone, as does one without graphics or with removed ones.
Status ReadDefaultViewCamera(const MarkupViewHolder& view,
                             std::optional<Store::ViewCamera>& camera);

}  // namespace ZR
