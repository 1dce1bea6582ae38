#pragma once

#include "store/files/file_errors.h"
#include "zr/store/streamer.h"

namespace ZR::Store {

// Writes every chunk to an open file, which it borrows. Throws "Unable to write data: ".
class FileStreamer final : public Streamer {
 public:
  FileStreamer(File& file, MessageSink* sink) : file_(file), sink_(sink) {}

  bool Write(std::span<uint8_t> chunk) override {
    WriteOrThrow(file_, chunk, sink_);
    return true;
  }

 private:
  File& file_;
  MessageSink* sink_;
};

}  // namespace ZR::Store
