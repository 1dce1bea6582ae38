#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_writer.h"
#include "store/compression.h"
#include "stream/output/stream_records.h"
#include "zr/store/streamer.h"

namespace ZR::Store {

class PagedReader;

// Gathers the records of one request after another, and hands them to the request's streamer in
// chunks. Only whole records may be in the buffer when it is flushed.
class StreamOutput {
 public:
  // Zeroes the streamer's results and checks its reserves. The rest of the operations need an open
  // output; the streamer is borrowed until Close.
  void Open(Streamer& streamer, CompressionMethod method);
  void Close() noexcept;
  bool IsOpen() const { return streamer_ != nullptr; }

  ByteWriter& Records() { return buffer_; }

  // The buffer, once the records that follow are known to belong to that model.
  ByteWriter& RecordsOf(uint32_t streamIndex);

  // Copies a record of that model from a stream file. False when it can't be read.
  [[nodiscard]] bool AppendBlob(uint32_t streamIndex, PagedReader& file, uint64_t offset,
                                uint32_t size);

  // Sends keyed-data records as a batch, in a chunk of its own. Returns the chunk's size.
  size_t FlushKeyedDataBatch(ByteSpan records);

  // Hands over what is buffered as one chunk, compressed if that pays. All of these return
  // Accepting().
  bool Flush() { return Flush(method_); }
  bool Flush(CompressionMethod method);
  bool FlushIfFull() { return IsFull() ? Flush() : accepting_; }

  // False once the streamer has asked for a pause in this request.
  bool Accepting() const { return accepting_; }

  bool HasRecords() const { return buffer_.Size() > headerReserve_; }
  size_t FullSize() const { return fullSize_; }
  bool IsFull() const { return buffer_.Size() >= fullSize_; }
  bool HoldsHalfAChunk() const { return buffer_.Size() >= streamer_->chunkSize / 2; }

  void SetStatus(StreamStatus status) { streamer_->status = status; }
  uint64_t BytesWritten() const { return streamer_->bytesWritten; }
  uint32_t LastWriteMilliseconds() const { return lastWriteMilliseconds_; }

 private:
  void BeginChunk();
  bool CompressChunk(CompressionMethod method);

  Streamer* streamer_ = nullptr;
  CompressionMethod method_ = CompressionMethod::Lz4;
  size_t headerReserve_ = 0;
  size_t footerReserve_ = 0;
  size_t fullSize_ = 0;
  bool accepting_ = false;

  ByteWriter buffer_;  // Begins with the header reserve.
  ByteWriter compressed_;
  Bytes blob_;  // The one being copied.
  uint32_t currentModel_ = kNoStreamIndex;
  uint32_t lastWriteMilliseconds_ = 0;
};

}  // namespace ZR::Store
