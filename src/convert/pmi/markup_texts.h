#pragma once

#include <cstdint>

#include "convert/pmi/pmi_text_list.h"
#include "host/entity.h"
#include "host/status.h"

namespace ZR {

// Puts the meaning of a markup into words. Where a read from the host fails, the list holds what
// could be read without it. `unit`, in millimetres, and `modellerType` are the model file's.
PmiTextList DescribeMarkup(Entity markup, double unit, uint32_t modellerType);

// Adds a dimension's value with the tolerances, texts and unit of `valueEntity`, or the bare value
// when that can't be read.
Status DimensionValuePairs(double value, double unit, uint32_t modellerType, Entity valueEntity,
                           PmiTextList& list);

}  // namespace ZR
