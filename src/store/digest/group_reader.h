#pragma once

#include "store/payload/model_file.h"
#include "store/tables/model_tables.h"

namespace ZR::Store {

// Reads the group header at the cursor and its chunk of records into their table. The header of a
// kind without a fixed record length is passed over, which leaves its records to be read one by
// one. Throws OutOfBytes for a chunk that is cut short.
void ReadDigestGroup(FileCursor& in, ModelTables& tables);

}  // namespace ZR::Store
