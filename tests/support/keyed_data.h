#pragma once

#include "support/tree_reader.h"
#include "zr/store/model.h"

namespace ZR::Testing {

// Every item of an open model's keyed data, for ReadTree. Throws when one can't be read.
KeyedDataItems KeyedDataOf(const Store::Model& model);

}  // namespace ZR::Testing
