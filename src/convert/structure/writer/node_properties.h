// What a node of the current tree takes from its host entity. A property that the host can't give
// stays as it was.

#pragma once

#include "base/matrix4.h"
#include "convert/structure/id_record.h"

namespace ZR {

struct WriterContext;

// An occurrence without a name has that of its external data, or else that of its prototype.
void WriteNodeName(WriterContext& context, Entity entity, NodeId node);

// Gives a node, as its second name, the path of the file that an occurrence was read from.
void WriteFilePath(WriterContext& context, Entity occurrence, NodeId node);

void WriteLayerStyle(WriterContext& context, Entity entity, NodeId node);

// The cascaded value where the walk is now, and the one that an entity had when last entered.
void WriteCascadedValue(WriterContext& context, NodeId node);
void WriteCascadedValueFor(WriterContext& context, Entity entity, NodeId node);

// The name, the current cascaded value, the style and the persistent id.
void WriteCommonProperties(WriterContext& context, Entity entity, NodeId node);

// Does nothing unless the settings ask for matrices.
void WriteMatrix(WriterContext& context, NodeId node, const Matrix4& matrix);

void WriteBoundingBox(WriterContext& context, Entity entity, NodeId node, bool isItem = false);

// For an occurrence or a set that is being left: the common properties, the current visibility,
// the matrix and the box.
void WriteAssemblyProperties(WriterContext& context, Entity entity, NodeId node,
                             const Matrix4& matrix);

// Lets the host find the node: through an IdRecord and a PRC id, each only when asked for.
void WriteHostIds(WriterContext& context, const IdRecord& record);

}  // namespace ZR
