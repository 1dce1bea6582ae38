#pragma once

#include <string>
#include <vector>

#include "base/logger.h"
#include "base/text.h"

namespace ZR::Testing {

// Keeps every line as "<level> <flag> <text>", in UTF-8.
class RecordingLogger final : public Logger {
 public:
  std::vector<std::string> lines;

 private:
  void Write(LogLevel level, LogFlag flag, std::wstring_view line) override {
    lines.push_back(fmt::format("{} {} {}", static_cast<int>(level), static_cast<int>(flag),
                                NarrowToUtf8(line)));
  }
};

}  // namespace ZR::Testing
