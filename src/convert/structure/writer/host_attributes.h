#pragma once

#include <string>
#include <unordered_set>

#include "convert/structure/tree/node_attribute.h"
#include "convert/structure/tree/node_id.h"
#include "host/entity.h"

namespace ZR {

struct WriterContext;

// Where attributes go: to a node itself, or to one face or edge of an item node.
struct AttributeTarget {
  NodeId node = kNoNode;
  uint32_t face = kNoIndex;
  uint32_t edge = kNoIndex;
};

// The titles of the host attributes that a node has got so far.
using TitleSet = std::unordered_set<std::string>;

// Adds one attribute to the current tree.
bool WriteAttribute(WriterContext& context, AttributeTarget target, const NodeAttribute& attribute);

// Both of these do nothing unless the settings ask for attributes.

// Adds every entry of the entity's host attributes, except those of an attribute whose title is in
// `titles`. The name of the entity's material goes to the current item, whatever the target.
void WriteAttributes(WriterContext& context, Entity entity, AttributeTarget target,
                     TitleSet* titles = nullptr);

// Adds "persistentId", when the entity has one.
void WritePersistentId(WriterContext& context, Entity entity, AttributeTarget target);

}  // namespace ZR
