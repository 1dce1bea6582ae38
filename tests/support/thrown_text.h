#pragma once

#include <string>

#include "zr/store/exception.h"

namespace ZR::Testing {

inline constexpr const char* kNothingThrown = "(nothing thrown)";

// The text of the Error that `action` throws. Any other exception passes, and fails the test.
template <typename Error = Store::Exception>
std::string ThrownText(auto action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return kNothingThrown;
}

}  // namespace ZR::Testing
