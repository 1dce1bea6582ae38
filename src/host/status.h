#pragma once

#include <cstdint>

namespace ZR {

// The outcome of a host call, or of a step that hands one upward. The host has many more codes than
// are named here, and every one but Ok is a failure.
enum class Status : int32_t {
  Ok = 0,
  Error = -1,
  NullEntity = -105,
  NoColour = -2001,
  RowFilledInPart = -9044,  // KVXMDFCFSemanticRowGet has filled its record all the same.
};

constexpr bool Failed(Status status) { return status != Status::Ok; }

}  // namespace ZR
