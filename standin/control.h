#pragma once

// What a test can ask of the stand-in, and do to it. Functions are named as the SDK names them; a
// name that it doesn't have throws std::out_of_range.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"

namespace ZR::StandIn {

// Forgets the model, the ledger, the call counts and the faults. Handles begin anew, so runs
// repeat. The memory callbacks stay.
void Reset();

// One line for each thing that the caller has done wrong so far: records not released, entities
// and handles not deleted, a wrong size field, a deleted entity used, a function called that the
// stand-in doesn't have. Empty when the ledger is clean.
std::vector<std::string> Ledger();

// Calls since the last Reset, releases included.
uint64_t CallCount();
uint64_t CallCount(std::string_view function);

// Whether an SDK function is running, so that a test can tell its allocations from the caller's.
bool IsServingCall();

// A call that is made to fail does nothing and returns `status`. A release or a delete is the
// exception: it reports the failure but still frees, so the ledger stays clean.

// Lets `skip` more calls of the function through and fails all later ones.
void FailFunction(std::string_view function, Status status = Status::Error, uint64_t skip = 0);

// Fails one call of whatever function: the next when `n` is 1.
void FailNthCall(uint64_t n, Status status = Status::Error);

// Makes KVXGetProcAddress deny the function.
void HideFunction(std::string_view function);

// The number of calls that were made to fail since the last Reset.
uint64_t InjectedFailures();

void ClearFaults();

}  // namespace ZR::StandIn
