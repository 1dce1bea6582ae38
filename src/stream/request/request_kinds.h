#pragma once

#include "stream/output/stream_records.h"
#include "zr/store/stream_request.h"

namespace ZR::Store {

// What the record that closes a request says it was about.
EntityKindCode RequestKindCode(RequestKind kind);

}  // namespace ZR::Store
