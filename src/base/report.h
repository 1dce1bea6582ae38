#pragma once

#include <fmt/core.h>

#include <utility>

#include "zr/base/message_sink.h"

namespace ZR {

// Sends a message with {} placeholders to `sink`, if there is one.
template <typename... Arguments>
void Report(MessageSink* sink, fmt::format_string<Arguments...> format, Arguments&&... arguments) {
  if (sink == nullptr) return;
  sink->Message(fmt::format(format, std::forward<Arguments>(arguments)...).c_str());
}

// The same for destructors: a message that can't be formed or delivered is dropped.
template <typename... Arguments>
void ReportNoThrow(MessageSink* sink, fmt::format_string<Arguments...> format,
                   Arguments&&... arguments) noexcept {
  try {
    Report(sink, format, std::forward<Arguments>(arguments)...);
  } catch (...) {
    // There is nobody left to tell.
  }
}

}  // namespace ZR
