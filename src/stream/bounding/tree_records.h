#pragma once

#include <memory>

#include "base/byte_writer.h"
#include "store/tables/model_tables.h"
#include "stream/bounding/bounding_tree.h"
#include "zr/base/message_sink.h"
#include "zr/store/file.h"

// A bounding tree is one 'o' record that holds an 'O' record for each node, parents first. In a
// file each node lists its instances. In a stream it has a path instead, by which its instances
// name it. Either way the box written is the tight one around all instances in and below the node.

namespace ZR::Store {

// Appends the stream form.
void WriteBoundingTreeRecord(const BoundingTree& tree, ByteWriter& out);

// Writes the file form. Throws "Unable to write data: ".
void WriteBoundingTreeFile(const BoundingTree& tree, File& file, MessageSink* sink);

// Reads the file form, and gives the listed instances their boxes and weights back. Null for a file
// that is short, foreign or damaged, or that lists an instance which the table lacks.
std::unique_ptr<BoundingTree> ReadBoundingTreeFile(File& file, InstanceTable& instances);

}  // namespace ZR::Store
