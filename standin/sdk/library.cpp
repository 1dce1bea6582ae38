// The functions that concern the SDK as a whole.

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

constexpr uint32_t kMajorVersion = 26;
constexpr uint32_t kMinorVersion = 3;

void GetVersion(uint32_t* major, uint32_t* minor) {
  Required(major) = kMajorVersion;
  Required(minor) = kMinorVersion;
}

void Initialize(uint32_t major, uint32_t minor) {
  // The major version must match exactly, but an older minor one will do: 26.0 to 26.3 pass, 26.4
  // and 27.0 are refused.
  if (major != kMajorVersion || minor > kMinorVersion) throw Refusal("another version");
}

// Constructing this object enters the bodies in `implementations`, before any lookup made from
// main.
const Exports exports{
    Function<&Api::KVXDllSetCallbacksMemory, SetMemoryCallbacks>(),
    Function<&Api::KVXDllGetVersion, GetVersion>(),
    Function<&Api::KVXDllInitialize, Initialize>(),
};

}  // namespace

}  // namespace ZR::StandIn
