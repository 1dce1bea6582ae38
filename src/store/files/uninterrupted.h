#pragma once

#include <cerrno>

namespace ZR::Store {

// Repeats a system call that one of the host's signals interrupted.
template <typename Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace ZR::Store
