#pragma once

#include "convert/structure/tree/node_id.h"
#include "host/entity.h"

namespace ZR {

// Ties a host entity to the node that was made for it. An entity that is used in several places has
// a node in each; the context tells them apart.
struct IdRecord {
  Entity entity{};
  Entity context{};
  NodeId node = kNoNode;

  friend bool operator==(const IdRecord&, const IdRecord&) = default;
};

}  // namespace ZR
