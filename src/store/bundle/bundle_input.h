#pragma once

#include <cstdint>
#include <string>

#include "base/byte_reader.h"
#include "base/bytes.h"
#include "store/bundle/bundle_format.h"
#include "zr/base/message_sink.h"
#include "zr/store/file.h"

namespace ZR::Store {

// Reads the fields of a bundle's records, from the start of the file. Asking for more than is left,
// or a read that fails, is reported and thrown as "File corrupt: ".
class BundleInput {
 public:
  BundleInput(File& bundle, MessageSink* sink);

  bool AtEnd() const { return ExpandedLeft() == 0 && FileBytesLeft() == 0; }
  // Nothing is read ahead: outside a compressed block, this is the offset of the next field.
  uint64_t FilePosition() const { return position_; }
  uint64_t FileBytesLeft() const { return size_ - position_; }

  // Valid until the next call.
  ByteSpan ReadBytes(size_t count);

  template <Storable T>
  T Read() {
    return ByteReader(ReadBytes(sizeof(T))).Read<T>();
  }

  // A name that could lead out of the directory it is joined to makes the bundle corrupt.
  std::string ReadName(uint32_t length);

  // Reads what follows a Version code, and throws unless it is the version of `layout`.
  void ReadVersion(BundleLayout layout);

  // Reads what follows a CompressedBlock code. The bytes that it stands for are read next.
  void ExpandBlock();

  [[noreturn]] void FailAsCorrupt() const;
  [[noreturn]] void FailAsUnexpectedCode() const;

 private:
  size_t ExpandedLeft() const { return expanded_.size() - expandedPosition_; }

  File& bundle_;
  MessageSink* sink_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  Bytes field_;
  Bytes expanded_;
  size_t expandedPosition_ = 0;
};

}  // namespace ZR::Store
