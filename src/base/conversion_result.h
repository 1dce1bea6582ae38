#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZR {

// The outcome of one step of a conversion.
struct ConversionResult {
  static constexpr uint32_t kSuccess = 0;
  static constexpr uint32_t kFailure = 0xFFFFFFFF;

  uint32_t code = kSuccess;  // one of the two above, or the status of the host call that failed
  std::vector<std::wstring> messages;

  bool Succeeded() const { return code == kSuccess; }
  void AddMessage(std::wstring message) { messages.push_back(std::move(message)); }
};

}  // namespace ZR
