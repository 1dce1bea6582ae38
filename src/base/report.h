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

}  // namespace ZR
