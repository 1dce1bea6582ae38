#pragma once

// The export that gives a model's entities their PRC identifiers. Not every SDK has it, so it is no
// entry of the table, all of which must resolve.

#include "host/records/record.h"

namespace ZR {

struct PrcExportParameters {
  uint16_t recordSize = sizeof(PrcExportParameters);
  std::array<uint8_t, 10> reserved{};
};
static_assert(sizeof(PrcExportParameters) == 12);

// The helper is to be freed with KVXRWParamsPrcWriteHelperFree.
using ExportToPrcForHelper = Status (*)(Entity modelFile, const PrcExportParameters*,
                                        Entity* helper);

// Null when the bound SDK lacks it.
inline ExportToPrcForHelper FindExportToPrcForHelper() {
  return reinterpret_cast<ExportToPrcForHelper>(
      Host().KVXGetProcAddress("KVXAsmModelFileExportToPrcForHelper", 0));
}

}  // namespace ZR
