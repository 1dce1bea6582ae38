// One keyed item, read as the header and as an assembly record of a model-structure tree.

#include "fuzz/target.h"
#include "store/structure/model_tree_reader.h"

namespace ZR::Fuzz {

void TestOneInput(ByteSpan input) {
  Store::ModelTreeHeader header;
  Store::ModelTreeReader(input).ReadHeader(header);
  for (const bool doubleMatrices : {false, true}) {
    Store::ModelTreeNodeRecord node;
    Store::ModelTreeReader(input, doubleMatrices).ReadNode(node);
  }
}

}  // namespace ZR::Fuzz
