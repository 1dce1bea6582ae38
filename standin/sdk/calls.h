#pragma once

// The bookkeeping around every call of an SDK function. A function is known by its position in the
// HostApiTable.

#include <cstdint>

#include "host/api.h"

namespace ZR::StandIn {

// What KVXGetProcAddress answers from. An entry that is still null is a function the stand-in
// lacks.
extern HostApiTable implementations;

// Counts a call and makes its function the current one. Gives the failure to inject, or Ok.
Status BeginCall(uint16_t function) noexcept;
void EndCall() noexcept;

// The answer to the exception that is being handled. A misuse is entered in the ledger.
Status StatusOfException() noexcept;

uint16_t CurrentFunction();

// Enters in the ledger that `function` has handed out a record or an entity, or has had it back.
void NoteHandedOut(uint16_t function);
void NoteGivenBack(uint16_t function);

// Has Reset call `clear`, for state that lies outside the objects.
struct OnReset {
  explicit OnReset(void (*clear)());
};

}  // namespace ZR::StandIn
