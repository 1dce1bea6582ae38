#include "store/model_impl.h"
#include "store/payload/payloads.h"
#include "store/structure/model_tree_reader.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

double ReadUnitScale(ModelImpl& model) {
  Bytes bytes;
  if (!ReadKeyedData(model, kModelStructureData, bytes)) return 0;

  // A tree without a header has its root in the header's place.
  ModelTreeHeader header;
  if (ModelTreeReader(bytes).ReadHeader(header) && !ReadKeyedData(model, header.root, bytes)) {
    return 0;
  }
  ModelTreeNodeRecord root;
  return ModelTreeReader(bytes, header.doubleMatrices).ReadNode(root) ? root.unitScale : 0;
}

}  // namespace

double Model::GetUnitScale() const {
  std::optional<double>& scale = Impl().CachedUnitScale();
  if (!scale) scale = ReadUnitScale(Impl());
  return *scale;
}

}  // namespace ZR::Store
