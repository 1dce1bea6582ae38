// The ids by which a PRC file that the host has written knows its entities.

#include <string>

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// The id is "<entity>/<context>", by their handles. It stays valid until the next call.
void GetPrcId(Entity entity, Entity context, Entity helper, const char** id) {
  if (!helper) throw Refusal::Misuse("no write helper");
  static std::string text;
  text = std::to_string(Get<Object>(entity).entity.handle) + '/' + std::to_string(context.handle);
  Required(id) = text.c_str();
}

const Exports exports{Function<&Api::KVXEntityGetPrcIdFromWrite, GetPrcId>()};

}  // namespace
}  // namespace ZR::StandIn
