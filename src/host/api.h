#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/entity.h"
#include "host/entity_type.h"
#include "host/status.h"

namespace ZR {

// The host application's memory callbacks.
using HostAllocate = void* (*)(size_t size);
using HostFree = void (*)(void* memory);

// KVXGetProcAddress: gives the SDK function of that name, or null.
using HostLookup = void* (*)(const char* name, uint32_t argument);

enum class SimplifiedCurve : uint32_t;

// The functions of the host SDK, each under its own name. Records are fetched through HostRecord
// rather than by calling their getters here.
struct HostApiTable {
  // Resolved like the others, but there is no argument to call it with.
  struct NoArgument;
  using Uncalled = Status(NoArgument&);

  HostLookup KVXGetProcAddress = nullptr;

#define ZR_HOST_FUNCTION(name, signature) std::add_pointer_t<signature> name = nullptr;
#include "host/function_list.inc"
#undef ZR_HOST_FUNCTION
};

// The table of this process. Its entries are null until InitHostSdk has resolved them.
const HostApiTable& Host();

// The entity's type, or EntityType::Unknown when the host can't tell.
inline EntityType TypeOf(Entity entity) {
  EntityType type = EntityType::Unknown;
  return Failed(Host().KVXEntityGetType(entity, &type)) ? EntityType::Unknown : type;
}

}  // namespace ZR
