#pragma once

#include <initializer_list>
#include <string>

#include "base/bytes.h"
#include "store/files/access_list.h"

namespace ZR::Testing {

// An access ACL as the system encodes it, from its entries in the store's own layout: the system
// checks every list that a test sets, so it is the judge of that layout.
using Store::AccessTag;
using AclEntry = Store::AccessListEntry;

Bytes EncodedAcl(std::initializer_list<AclEntry> entries);

// The access ACL of the file at `path` itself, past the project's own file layer. Empty when it
// has none, or when its file system keeps none.
Bytes AclOf(const std::string& path);
// False, with errno set, where its file system keeps none.
bool SetAcl(const std::string& path, const Bytes& acl);
// The default ACL of the folder at `path`, which what is made in it gets. False, with errno set,
// where its file system keeps none.
bool SetDefaultAcl(const std::string& path, const Bytes& acl);

}  // namespace ZR::Testing
