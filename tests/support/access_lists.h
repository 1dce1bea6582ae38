#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/bytes.h"

namespace ZR::Testing {

// An access ACL as the system encodes it, written out by hand from its entries: whom each one
// names (a tag and, for a named user or group, an id) and what it lets them do (read 4, write 2,
// execute 1).
struct AclEntry {
  enum Tag : uint16_t {
    Owner = 0x01,
    User = 0x02,
    OwningGroup = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Others = 0x20,
  };

  // The id that the system gives an entry that names nobody.
  static constexpr uint32_t kNobody = 0xFFFFFFFF;

  Tag tag;
  uint16_t rights;
  uint32_t id = kNobody;
};

Bytes EncodedAcl(std::initializer_list<AclEntry> entries);

// The access ACL of the file at `path` itself, past the project's own file layer. Empty when it
// has none, or when its file system keeps none.
Bytes AclOf(const std::string& path);
// False, with errno set, where its file system keeps none.
bool SetAcl(const std::string& path, const Bytes& acl);

}  // namespace ZR::Testing
