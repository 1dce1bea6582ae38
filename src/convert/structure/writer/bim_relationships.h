#pragma once

#include "convert/structure/tree/node_id.h"
#include "host/entity.h"

namespace ZR {

struct WriterContext;

// Attaches the relationships of a model's BIM data, which may be null, to the root. It has to wait
// until all nodes exist. A relationship that is unknown or incomplete is logged and left out.
void WriteBimRelationships(WriterContext& context, Entity bimData, NodeId root);

}  // namespace ZR
