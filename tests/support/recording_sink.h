/*
 * Collects messages under a mutex and hands out a copy of the list, so that a test can read it
 * while other threads still add to it.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "zr/base/message_sink.h"

namespace ZR::Testing {

// Keeps every message, from whichever thread it comes.
class RecordingSink final : public MessageSink {
 public:
  void Message(const char* text) override {
    const std::lock_guard lock(mutex_);
    messages_.emplace_back(text);
  }

  std::vector<std::string> Messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  // Mutable, as the const Messages() locks it too.
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

}  // namespace ZR::Testing
