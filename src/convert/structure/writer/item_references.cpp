/*
 * References are built up in layers: AddInstanceReference makes the node, AddItemReference
 * describes the item on it, and WriteItemReferences registers it and adds its host ids and matrix.
 * The items are changed on the way, as each one's node is overwritten with its new reference.
 */
#include "convert/structure/writer/item_references.h"

#include "convert/structure/writer/host_attributes.h"
#include "convert/structure/writer/node_properties.h"
#include "convert/structure/writer/writer_context.h"

namespace ZR {

NodeId AddInstanceReference(WriterContext& context, NodeId parent, const BatchInstance& instance) {
  ModelTree& tree = context.Tree();
  const NodeId reference = tree.AddItemReference(parent);
  tree.SetReferenceKey(reference, instance.key);
  tree.SetShown(reference, instance.visible);
  return reference;
}

NodeId AddItemReference(WriterContext& context, NodeId parent, ItemInstance& item) {
  item.node = AddInstanceReference(context, parent, item.instance);
  // The target is looked up at this moment, so the entity's definition should already be in the
  // node index.
  context.Tree().SetReferenceTarget(item.node, context.nodes.DefinitionOf(item.entity));
  WriteNodeName(context, item.entity, item.node);
  WriteCascadedValueFor(context, item.entity, item.node);
  WritePersistentId(context, item.entity, {item.node});
  return item.node;
}

void WriteItemReferences(WriterContext& context, std::span<ItemInstance> items, NodeId parent,
                         Entity owner) {
  for (ItemInstance& item : items) {
    const NodeId reference = AddItemReference(context, parent, item);
    // The index is keyed by the item's entity, while the host ids below also take the owner.
    context.nodes.AddReference(item.entity, reference);
    WriteHostIds(context, {item.entity, owner, reference});
    WriteMatrix(context, reference, item.instance.matrix);
  }
}

}  // namespace ZR
