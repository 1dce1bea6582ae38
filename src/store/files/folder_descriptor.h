#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <system_error>
#include <utility>

#include "store/files/held_folders.h"

// What the held folders and the private folder both need: descriptors that close themselves, and
// the small calls around them.

namespace ZR::Store {

inline constexpr mode_t kOwnerOnly = 0700;
inline constexpr mode_t kModeBits = 07777;

// Room for the directory entries that one getdents64 call reads, on the stack: a removal must
// allocate nothing.
inline constexpr size_t kEntryBufferSize = 4096;
using EntryBuffer = std::array<char, kEntryBufferSize>;

inline std::error_code LastError() { return {errno, std::generic_category()}; }

inline int Fail(int error) {
  errno = error;
  return -1;
}

inline void CloseIfOpen(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

inline bool IsSameFile(const struct stat& status, std::pair<dev_t, ino_t> identity) {
  return status.st_dev == identity.first && status.st_ino == identity.second;
}

// An open descriptor that closes itself, until it is shared.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { CloseIfOpen(descriptor_); }

  int Get() const { return descriptor_; }
  void Reset(int descriptor) { CloseIfOpen(std::exchange(descriptor_, descriptor)); }
  int Release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// The descriptor, shared. Its memory is had before the descriptor is let go, which stays closed
// by `descriptor` if that throws.
inline SharedDescriptor Share(Descriptor& descriptor) {
  auto shared = std::make_shared<const HeldDescriptor>(descriptor.Get());
  descriptor.Release();
  return shared;
}

}  // namespace ZR::Store
