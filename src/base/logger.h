#pragma once

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include <cstdint>
#include <string_view>

#include "zr/base/message_sink.h"

namespace ZR {

enum class LogLevel : uint32_t {
  Information = 0,
  StepStart = 1,  // of a long step
  StepEnd = 2,
  Warning = 3,
  Error = 4,
};

enum class LogFlag : uint32_t { None = 0, Error = 1 };

// Receives lines that are meant for a person.
class Logger {
 public:
  virtual ~Logger() = default;

  // `format` is printf-style, and its %s takes wide text.
  template <typename... Arguments>
  void Log(LogLevel level, LogFlag flag, const wchar_t* format, const Arguments&... arguments) {
    Write(level, flag, fmt::sprintf(format, arguments...));
  }

 private:
  virtual void Write(LogLevel level, LogFlag flag, std::wstring_view line) = 0;
};

// Writes every line to standard error as UTF-8, whatever its level.
class StderrLogger final : public Logger {
  void Write(LogLevel level, LogFlag flag, std::wstring_view line) override;
};

// Passes messages on to a borrowed Logger while it is enabled.
class LoggerMessageSink final : public MessageSink {
 public:
  void Message(const char* text) override;

  bool enabled = false;
  Logger* logger = nullptr;
};

}  // namespace ZR
