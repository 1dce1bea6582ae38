#pragma once

#include <vector>

#include "standin/object.h"

namespace ZR::StandIn {

struct BimModel : Object {
  std::vector<Entity> relationships;
};

// Its type says which kind it is.
struct BimRelation : Object {
  Entity relating;
  std::vector<Entity> related;
};

struct BimElement : Object {
  Text globalId;
  Text name;
  Entity reference;
};

BimModel& AddBimModel(std::vector<Entity> relationships);
BimRelation& AddBimRelation(EntityType kind, Entity relating, std::vector<Entity> related);

// `entity` stands for the element in the model, if anything does.
BimElement& AddBimElement(Text globalId, Text name, Entity entity = {});

}  // namespace ZR::StandIn
