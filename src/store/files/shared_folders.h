#pragma once

#include <cstdint>

#include "zr/store/file.h"

namespace ZR::Store {

// The bits of a folder's mode that make it one where others may make names.
inline constexpr uint32_t kStickyBit = 01000;
inline constexpr uint32_t kGroupOrOthersMayWrite = 0022;

// Whether, by its folder, a name is one that `user` may trust: one that nobody else could have put
// there, or one that belongs to `user` or to the folder's owner. In a shared folder, such as the
// system's temporary folder, anybody may make a link or a file, and the sticky bit lets only their
// owners take them away. The system's own rule counts a folder that only a group may write as
// shared for files at its strictest, but not for links; here one rule serves both, and counts it.
// It is applied whatever the system's own setting is.
inline bool IsTrusted(const FileStatus& folder, uint32_t owner, uint32_t user) {
  const bool shared =
      (folder.permissions & kStickyBit) != 0 && (folder.permissions & kGroupOrOthersMayWrite) != 0;
  return !shared || owner == user || owner == folder.owner;
}

}  // namespace ZR::Store
