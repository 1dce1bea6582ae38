#pragma once

#include <stdexcept>

namespace ZR::Store {

// A failure of the store. what() is UTF-8 text.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ZR::Store
