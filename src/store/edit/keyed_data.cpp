// The operations of Model on keyed data.

#include "store/files/file_errors.h"
#include "store/model_impl.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

ByteSpan CheckedBytes(const ModelImpl& model, uint32_t size, const void* bytes) {
  // Size and pointer must agree: zero with null is an empty item, but zero with a pointer, or 4
  // with null, is refused.
  if ((size == 0) != (bytes == nullptr)) {
    ReportAndThrow(model.Sink(), "Keyed data invalid: byte_data ptr");
  }
  return {static_cast<const uint8_t*>(bytes), size};
}

// Bytes that the item had before stay in the file, with nothing pointing at them.
void AppendKeyedDataPayload(ModelImpl& model, ByteSpan bytes, KeyedDataEntry& item) {
  item.offset = bytes.empty() ? kNoOffset : model.Files().data.Append(bytes);
  item.size = static_cast<uint32_t>(bytes.size());
  model.MarkDirty();
}

}  // namespace

DataKey Model::InsertKeyedData(uint32_t size, const void* bytes, uint32_t priority) {
  ModelImpl& model = Writable();
  const ByteSpan content = CheckedBytes(model, size, bytes);
  KeyedDataEntry item{.key = model.Tables().keyedData.NextKey(), .priority = priority};
  AppendKeyedDataPayload(model, content, item);
  return model.Tables().keyedData.Add(item);
}

// Only the offset and size change; the key and the priority stay as they were.
void Model::ReplaceKeyedData(DataKey key, uint32_t size, const void* bytes) {
  ModelImpl& model = Writable();
  const ByteSpan content = CheckedBytes(model, size, bytes);
  // Comes before the append, so that an unknown key adds no bytes to the file, and before the
  // result of Find is dereferenced.
  model.Tables().CheckDataKey(key);
  AppendKeyedDataPayload(model, content, *model.Tables().keyedData.Find(key));
}

}  // namespace ZR::Store
