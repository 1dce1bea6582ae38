#pragma once

#include "support/stream_reader.h"
#include "support/stream_records.h"

namespace ZR::Testing {

// The part of StreamReader that checks one record against the picture so far and adds it.
void DecodeRecord(const RawRecord& record, StreamPicture& picture);

}  // namespace ZR::Testing
