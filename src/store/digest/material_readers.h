#pragma once

#include "store/payload/model_file.h"
#include "store/tables/entries.h"

// Each of these reads the record at the cursor, and brings an older form up to today's. They throw
// OutOfBytes for a record that is cut short.

namespace ZR::Store {

struct KeyedMaterial {
  MaterialKey key;
  MaterialEntry material;
};

KeyedMaterial ReadTexturedMaterialRecord(FileCursor& in);
// Both older forms.
KeyedMaterial ReadOlderTexturedMaterialRecord(FileCursor& in);

// Today's form, or its first `size` bytes.
KeyedMaterial ReadFullMaterialRecord(FileCursor& in, size_t size);
KeyedMaterial ReadFullMaterialRecordV1(FileCursor& in);

}  // namespace ZR::Store
