#pragma once

namespace ZR {

// Receives the progress and error messages of the store, the stream and the converter. Whoever is
// given a sink borrows it: the sink must outlive them.
class MessageSink {
 public:
  virtual ~MessageSink() = default;

  // `text` is one NUL-terminated line of UTF-8, valid during the call.
  virtual void Message(const char* text) = 0;
};

}  // namespace ZR
