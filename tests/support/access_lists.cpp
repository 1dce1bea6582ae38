/*
 * Reads and writes POSIX access lists through the extended attributes in which Linux shows them.
 * EncodedAcl builds the bytes, a version word and then the entries as they lie in memory, and the
 * setters pass such bytes on unchanged.
 */
#include "support/access_lists.h"

#include <sys/xattr.h>

#include <cerrno>
#include <system_error>

namespace ZR::Testing {
namespace {

constexpr const char* kAclAttribute = "system.posix_acl_access";
constexpr const char* kDefaultAclAttribute = "system.posix_acl_default";
constexpr uint32_t kAclVersion = 2;

template <typename T>
void AppendTo(Bytes& bytes, T value) {
  const ByteSpan valueBytes = BytesOf(value);
  bytes.insert(bytes.end(), valueBytes.begin(), valueBytes.end());
}

}  // namespace

Bytes EncodedAcl(std::initializer_list<AclEntry> entries) {
  Bytes bytes;
  AppendTo(bytes, kAclVersion);
  for (const AclEntry& entry : entries) AppendTo(bytes, entry);
  return bytes;
}

Bytes AclOf(const std::string& path) {
  // A list of more than 1024 bytes fails with ERANGE, which is thrown like other errors.
  Bytes acl(1024);
  const ssize_t size = lgetxattr(path.c_str(), kAclAttribute, acl.data(), acl.size());
  // ENODATA means no list and ENOTSUP a file system without lists; both give empty bytes.
  if (size < 0 && errno != ENODATA && errno != ENOTSUP) {
    throw std::system_error(errno, std::generic_category(), "lgetxattr " + path);
  }
  acl.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return acl;
}

bool SetAcl(const std::string& path, const Bytes& acl) {
  return lsetxattr(path.c_str(), kAclAttribute, acl.data(), acl.size(), 0) == 0;
}

bool SetDefaultAcl(const std::string& path, const Bytes& acl) {
  return lsetxattr(path.c_str(), kDefaultAclAttribute, acl.data(), acl.size(), 0) == 0;
}

}  // namespace ZR::Testing
