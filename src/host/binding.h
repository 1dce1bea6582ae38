#pragma once

// Fills the table that Host() gives. It is process state without a lock.

#include "base/conversion_result.h"
#include "host/api.h"

namespace ZR {

// Resolves the SDK's functions in `hostModule`, a handle from dlopen, hands it the memory callbacks
// and initialises it. Once that has succeeded, later calls do nothing; after a failure the next
// call starts afresh. The SDK is never terminated.
ConversionResult InitHostSdk(void* hostModule, HostAllocate allocate, HostFree free);

// Resolves every function through `lookup`. When any is missing it names them on standard error,
// leaves the table empty and returns false.
bool LoadHostApi(HostLookup lookup);

// Sets every entry of the table to null.
void ResetHostApi();

}  // namespace ZR
