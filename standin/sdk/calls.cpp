/*
 * Counts the calls of SDK functions, injects failures into them and records what callers misuse or
 * don't give back. The wrappers in exports.h bracket each body with BeginCall and EndCall.
 * BeginCall sets the current function, on which StatusOfException and the hand-out counts rely.
 * The counters and faults share one `state`, which Reset starts afresh and Ledger turns into lines
 * of text. KVXGetProcAddress looks up `implementations` by the same position that indexes `state`.
 */
#include "standin/sdk/calls.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

#include "standin/control.h"
#include "standin/object.h"
#include "standin/sdk/loan.h"

namespace ZR::StandIn {

// Constant initialization makes the table ready before the Exports objects of other files write to
// it during their own static initialization.
constinit HostApiTable implementations;

namespace {

// The order must match the fields of HostApiTable, since a position here also indexes the table.
// The bit_cast below compiles only when the sizes agree, but it can't notice a different order.
constexpr std::string_view kNames[] = {
    "KVXGetProcAddress",
#define ZR_HOST_FUNCTION(name, signature) #name,
#include "host/function_list.inc"
#undef ZR_HOST_FUNCTION
};
constexpr size_t kFunctionCount = std::size(kNames);

struct Fault {
  uint64_t atCall = 0;  // Counted from 1.
  Status status = Status::Ok;
};

struct FunctionState {
  uint64_t calls = 0;
  uint64_t handedOut = 0;
  const char* misuse = nullptr;  // The first.
  Fault failsFrom;
  bool hidden = false;
};

struct State {
  std::array<FunctionState, kFunctionCount> functions;
  uint16_t current = 0;
  bool serving = false;
  uint64_t calls = 0;
  uint64_t injectedFailures = 0;
  uint64_t callsOfMissingFunctions = 0;
  uint64_t lentBlocksAtReset = 0;
  Fault failsOnce;
};

constinit State state;

// A local static exists from its first use, so an OnReset in another file can register before this
// file's turn in static initialization.
std::vector<void (*)()>& ResetActions() {
  static std::vector<void (*)()> actions;
  return actions;
}

// kFunctionCount for a name that the SDK doesn't have.
size_t PositionOf(std::string_view name) {
  return static_cast<size_t>(std::ranges::find(kNames, name) - std::begin(kNames));
}

// An unknown name gives kFunctionCount, for which at() throws std::out_of_range.
FunctionState& StateOf(std::string_view name) { return state.functions.at(PositionOf(name)); }

// Stands for every function that has no implementation, whatever its arguments.
Status MissingFunction() {
  ++state.callsOfMissingFunctions;
  return Status::Error;
}

}  // namespace

Status BeginCall(uint16_t function) noexcept {
  FunctionState& own = state.functions[function];
  state.current = function;
  state.serving = true;
  ++own.calls;
  ++state.calls;

  // Without a fault atCall is 0 and the comparison holds for any call, but the status is then Ok.
  Status status = own.calls >= own.failsFrom.atCall ? own.failsFrom.status : Status::Ok;
  if (state.calls == state.failsOnce.atCall) status = state.failsOnce.status;
  // This includes releases, whose body Wrapper runs in spite of the injected failure.
  if (Failed(status)) ++state.injectedFailures;
  return status;
}

void EndCall() noexcept { state.serving = false; }

// Must be called from within a catch handler: the bare throw has nothing to rethrow elsewhere and
// would terminate the program.
Status StatusOfException() noexcept {
  try {
    throw;
  } catch (const Refusal& refusal) {
    const char*& misuse = state.functions[state.current].misuse;
    // Only the pointer is kept, so the text has to stay alive until Ledger has read it.
    if (refusal.IsMisuse() && misuse == nullptr) misuse = refusal.what();
    return refusal.GetStatus();
  } catch (...) {
    return Status::Error;
  }
}

uint16_t CurrentFunction() { return state.current; }

void NoteHandedOut(uint16_t function) { ++state.functions[function].handedOut; }

void NoteGivenBack(uint16_t function) {
  uint64_t& handedOut = state.functions[function].handedOut;
  // TakeBack also accepts a record that was never filled; without the check the unsigned count
  // would wrap.
  if (handedOut > 0) --handedOut;
}

OnReset::OnReset(void (*clear)()) { ResetActions().push_back(clear); }

void Reset() {
  // The actions run before LentBlockCount is read, so blocks they free are not part of the new
  // baseline.
  for (const auto clear : ResetActions()) clear();
  state = {.lentBlocksAtReset = LentBlockCount()};
}

std::vector<std::string> Ledger() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < kFunctionCount; ++i) {
    const FunctionState& function = state.functions[i];
    if (function.handedOut > 0) {
      lines.push_back(fmt::format("{}: {} not given back", kNames[i], function.handedOut));
    }
    if (function.misuse != nullptr) {
      lines.push_back(fmt::format("{}: {}", kNames[i], function.misuse));
    }
  }
  // Blocks lent before the reset may be freed after it, which takes the count below the baseline;
  // the subtraction would then wrap.
  if (LentBlockCount() > state.lentBlocksAtReset) {
    lines.push_back(
        fmt::format("blocks not freed: {}", LentBlockCount() - state.lentBlocksAtReset));
  }
  if (state.callsOfMissingFunctions > 0) {
    lines.push_back(fmt::format("calls of missing functions: {}", state.callsOfMissingFunctions));
  }
  return lines;
}

uint64_t CallCount() { return state.calls; }

uint64_t CallCount(std::string_view function) { return StateOf(function).calls; }

bool IsServingCall() { return state.serving; }

void FailFunction(std::string_view function, Status status, uint64_t skip) {
  FunctionState& own = StateOf(function);
  // After 3 calls, a skip of 2 gives 3 + 2 + 1 = 6: calls 4 and 5 go through, and the sixth and
  // later ones fail until ClearFaults or Reset.
  own.failsFrom = {own.calls + skip + 1, status};
}

// Counts calls of all functions together, from the next one on: after 10 calls, n = 1 fails the
// 11th. With n = 0 nothing fails, as that call has already been counted.
void FailNthCall(uint64_t n, Status status) { state.failsOnce = {state.calls + n, status}; }

void HideFunction(std::string_view function) { StateOf(function).hidden = true; }

uint64_t InjectedFailures() { return state.injectedFailures; }

void ClearFaults() {
  state.failsOnce = {};
  for (FunctionState& function : state.functions) {
    function.failsFrom = {};
    function.hidden = false;
  }
}

// The one name that a plug-in looks up in the library itself.
extern "C" void* KVXGetProcAddress(const char* name, uint32_t /*argument*/) {
  const size_t position = PositionOf(HostText(name));
  if (position == kFunctionCount || state.functions[position].hidden) return nullptr;

  void* const function =
      std::bit_cast<std::array<void*, kFunctionCount>>(implementations)[position];
  // A known function without an implementation still gets an address, so calling it shows up in
  // the ledger. Null is kept for unknown and hidden names.
  return function != nullptr ? function : reinterpret_cast<void*>(&MissingFunction);
}

}  // namespace ZR::StandIn
