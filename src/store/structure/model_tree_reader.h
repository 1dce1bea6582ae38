#pragma once

#include "base/byte_reader.h"
#include "base/bytes.h"
#include "store/structure/tree_records.h"

namespace ZR::Store {

// Reads the header or an assembly record of a stored model-structure tree from borrowed bytes. The
// matrices of a record are floats, unless the tree's header says that they are doubles.
//
// Both operations give false for a record that is cut short, malformed or too new; their argument
// is then left as it was.
class ModelTreeReader {
 public:
  struct Cursor : ByteReader {
    bool doubleMatrices = false;
  };

  explicit ModelTreeReader(ByteSpan bytes, bool doubleMatrices = false)
      : in_{ByteReader(bytes), doubleMatrices} {}

  bool ReadHeader(ModelTreeHeader& header);
  bool ReadNode(ModelTreeNodeRecord& node);

 private:
  Cursor in_;
};

}  // namespace ZR::Store
