#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ZR {

// A handle of something that the host holds. It owns nothing; Entity{} is none.
struct Entity {
  uint64_t handle = 0;

  constexpr explicit operator bool() const { return handle != 0; }
  friend constexpr auto operator<=>(Entity, Entity) = default;
};
static_assert(sizeof(Entity) == 8);

// The index that names no entry of one of the host's global tables.
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

}  // namespace ZR

template <>
struct std::hash<ZR::Entity> {
  size_t operator()(ZR::Entity entity) const noexcept { return entity.handle; }
};
