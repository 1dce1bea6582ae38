#pragma once

#include "base/byte_writer.h"
#include "convert/structure/tree/flagged_record.h"
#include "convert/structure/tree/model_tree.h"

namespace ZR {

using NodeRecord = FlaggedRecord<uint64_t>;

// Appends to a buffer the records that lie inside the items of a stored tree. The attribute list of
// a node is an item of its own, which is put into the model when the record comes to it.
class RecordEncoder {
 public:
  RecordEncoder(const ModelTree& tree, Store::Model& model, ByteWriter& out)
      : tree_(tree), model_(model), out_(out) {}

  NodeRecord BeginNodeRecord();
  void WriteNodeCommon(NodeRecord& record, NodeId id);

  // Each id names a node of the class in question.
  void WritePartRecord(NodeId id);
  void WriteInstanceRecord(NodeId id);
  void WriteViewRecord(NodeId id);
  void WriteGeometryRecord(NodeId id);

  void WriteLayerRecord(const OccurrenceLayer& layer);
  void WriteFilterRecord(const OccurrenceFilter& filter);
  void WriteBimRecord(const BimRelationship& relationship);

  // Whether an item written so far has descriptors.
  bool WroteBrepData() const { return wroteBrepData_; }

 private:
  void WriteItemRecord(NodeId id);
  Store::DataKey WriteAttributeList(const AttributeList& attributes);

  const ModelTree& tree_;
  Store::Model& model_;
  ByteWriter& out_;
  bool wroteBrepData_ = false;
};

// The size of an item of keyed data. Throws std::length_error beyond what the store can hold.
uint32_t ItemSize(ByteSpan bytes);

}  // namespace ZR
