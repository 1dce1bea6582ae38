#include "base/logger.h"

#include <cstdio>

#include "base/text.h"

namespace ZR {

void StderrLogger::Write(LogLevel, LogFlag, std::wstring_view line) {
  // Bytes, because one wide write would make the host's stderr a wide stream for good.
  const std::string bytes = NarrowToUtf8(line) + '\n';
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

void LoggerMessageSink::Message(const char* text) {
  if (!enabled || logger == nullptr) return;
  logger->Log(LogLevel::Information, LogFlag::None, L"ZR: %s", WidenUtf8(text));
}

}  // namespace ZR
