/*
 * Keeps one process-wide table of SDK function pointers and starts the SDK through it.
 * Initialising finds the lookup function in the module, resolves each listed name with it, and
 * only then calls through the table: memory callbacks first, then the version, then the
 * initialisation.
 */
#include "host/binding.h"

#include <dlfcn.h>

#include <cstdio>

namespace ZR {
namespace {

constexpr uint32_t kLookupArgument = 0;
constexpr uint32_t kSdkMajorVersion = 26;
constexpr uint32_t kSdkMinorVersion = 3;

constinit HostApiTable table;
constinit bool bound = false;

HostLookup FindLookup(void* hostModule) {
  // To dlsym a null handle would mean the whole process.
  if (hostModule == nullptr) return nullptr;
  return reinterpret_cast<HostLookup>(dlsym(hostModule, "KVXGetProcAddress"));
}

ConversionResult Failure(Status status, const wchar_t* message) {
  return {.code = static_cast<uint32_t>(status), .messages = {message}};
}

}  // namespace

const HostApiTable& Host() { return table; }

ConversionResult InitHostSdk(void* hostModule, HostAllocate allocate, HostFree free) {
  if (bound) return {};
  if (!LoadHostApi(FindLookup(hostModule))) return {.code = ConversionResult::kFailure};

  table.KVXDllSetCallbacksMemory(allocate, free);

  uint32_t major = 0;
  uint32_t minor = 0;
  if (const Status status = table.KVXDllGetVersion(&major, &minor); Failed(status)) {
    return Failure(status, L"Failed to get Tarvik version");
  }
  if (const Status status = table.KVXDllInitialize(kSdkMajorVersion, kSdkMinorVersion);
      Failed(status)) {
    return Failure(status, L"Could not initalize Tarvik");
  }
  // Set only after the last step. If the version or initialise call fails, the table stays filled
  // but this stays false, so the next call resolves each entry again.
  bound = true;
  return {};
}

bool LoadHostApi(HostLookup lookup) {
  table.KVXGetProcAddress = lookup;
  if (lookup == nullptr) return false;

  // Counting, rather than stopping at the first null, lets one run report each missing name.
  unsigned missing = 0;
  const auto resolve = [&](const char* name) {
    void* const function = lookup(name, kLookupArgument);
    if (function == nullptr) {
      std::fprintf(stderr, "ERROR: function %s is null\n", name);
      ++missing;
    }
    return function;
  };
// Each list entry becomes one assignment: its name is both the member and, as a string, the lookup
// key.
#define ZR_HOST_FUNCTION(name, signature) \
  table.name = reinterpret_cast<decltype(table.name)>(resolve(#name));
#include "host/function_list.inc"
#undef ZR_HOST_FUNCTION

  if (missing == 0) return true;
  std::fprintf(stderr, "ERROR: %u null functions\n", missing);
  // Also clears the lookup pointer stored above.
  ResetHostApi();
  return false;
}

void ResetHostApi() { table = {}; }

}  // namespace ZR
