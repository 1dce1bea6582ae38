/*
 * Works out what the holders can't read straight from a field: whether a face has colour bytes,
 * and where a markup is placed.
 */
#include "traversal/holders.h"

#include <algorithm>

namespace ZR {

bool Tess3DHolder::HasVertexColours() const {
  return std::ranges::any_of((*this)->Faces(),
                             [](const TessFaceData& face) { return face.colourByteCount != 0; });
}

void MarkupHolder::ReadPosition() {
  const Status status = Host().KVXMarkupPositionIsScreenLocation(GetEntity(), &isScreenLocation_,
                                                                 &position_, &screenPosition_);
  // After a failure the markup counts as placed in the model, whatever the call left in the flag.
  if (Failed(status)) isScreenLocation_ = 0;
}

}  // namespace ZR
