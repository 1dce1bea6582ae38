#pragma once

#include "store/files/file_errors.h"
#include "zr/store/streamer.h"

namespace ZR::Store {

// Writes every chunk to an open file, which it borrows. Throws "Unable to write data: " followed by
// `name`, the path that the caller was asked for, which the file may take only once it is whole.
class FileStreamer final : public Streamer {
 public:
  FileStreamer(File& file, const Path& name, MessageSink* sink)
      : file_(file), name_(name), sink_(sink) {}

  bool Write(std::span<uint8_t> chunk) override {
    WriteOrThrow(file_, chunk, name_, sink_);
    return true;
  }

 private:
  File& file_;
  const Path& name_;
  MessageSink* sink_;
};

}  // namespace ZR::Store
