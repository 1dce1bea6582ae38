/*
 * Copies each keyed data item of a model into a collection under its ID, and throws at the first
 * that can't be read.
 */
#include "support/keyed_data.h"

#include <stdexcept>

#include "store/model_impl.h"
#include "store/payload/payloads.h"

namespace ZR::Testing {

KeyedDataItems KeyedDataOf(const Store::Model& model) {
  KeyedDataItems items;
  for (const auto [key, entry] : model.Impl().Tables().keyedData) {
    if (!Store::ReadKeyedData(model.Impl(), key, items[key.id])) {
      throw std::runtime_error("Unreadable keyed data " + std::to_string(key.id));
    }
  }
  return items;
}

}  // namespace ZR::Testing
