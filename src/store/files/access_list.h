#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zr/store/file.h"

namespace ZR::Store {

// The system's encoding of an access ACL: an AccessListHeader, then an AccessListEntry for each
// class of users that it names, ordered by tag and then by id.

// Everything that one third of a mode, or an entry, can let a class of users do.
inline constexpr uint32_t kAllRights = 07;

enum class AccessTag : uint16_t {
  Owner = 0x01,        // the file's owner
  User = 0x02,         // a user named by id
  OwningGroup = 0x04,  // the file's group
  Group = 0x08,        // a group named by id
  Mask = 0x10,         // the most that a named user, a named group or the owning group gets
  Others = 0x20,
};

struct AccessListHeader {
  static constexpr uint32_t kVersion = 2;

  uint32_t version = kVersion;
};
static_assert(sizeof(AccessListHeader) == 4);

struct AccessListEntry {
  // The id that the system gives an entry that names nobody.
  static constexpr uint32_t kNobody = 0xFFFFFFFF;

  AccessTag tag{};
  uint16_t rights = 0;    // read 4, write 2, execute 1: the bits of each third of a mode
  uint32_t id = kNobody;  // of the named user or group
};
static_assert(sizeof(AccessListEntry) == 8 && offsetof(AccessListEntry, rights) == 2 &&
              offsetof(AccessListEntry, id) == 4);

// What the list lets the file's owning group do, in the bits of one third of a mode: its own entry,
// within the mask. Nothing when the list is not in the system's encoding.
std::optional<uint32_t> OwningGroupRights(const AccessList& list);

// Leaves the owning group's entry of `list` no more than `rights`. False, with the list unchanged,
// when it is not in the system's encoding.
bool LimitOwningGroup(AccessList& list, uint32_t rights);

}  // namespace ZR::Store
