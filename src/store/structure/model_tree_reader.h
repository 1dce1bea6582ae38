#pragma once

#include "base/byte_reader.h"
#include "base/bytes.h"
#include "store/structure/tree_records.h"

namespace ZR::Store {

// Reads the header or an assembly record of a stored model-structure tree from borrowed bytes. It
// takes matrices as floats, the width that they have where no header has said otherwise.
//
// Both operations give false for a record that is cut short, malformed or too new; their argument
// is then left as it was.
class ModelTreeReader {
 public:
  explicit ModelTreeReader(ByteSpan bytes) : in_(bytes) {}

  bool ReadHeader(ModelTreeHeader& header);
  bool ReadNode(ModelTreeNodeRecord& node);

 private:
  ByteReader in_;
};

}  // namespace ZR::Store
