/*
 * Collects records in a buffer and gives them to the streamer in chunks, compressed where that
 * works. Open sets the reserves and sizes, RecordsOf and AppendBlob fill the buffer, and Flush
 * sends it and begins the next chunk. Blobs and batches that are compressed already get chunks of
 * their own.
 */
#include "stream/output/stream_output.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/scope_exit.h"
#include "base/stopwatch.h"
#include "store/files/paged_reader.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

constexpr size_t kSmallestFullSize = 1024;

bool BeginsCompressed(ByteSpan records) {
  const auto code = ByteReader(records).Read<uint32_t>();
  return code == kCompressedBlockCode || StreamCode{code} == StreamCode::KeyedDataBatch;
}

}  // namespace

void StreamOutput::Open(Streamer& streamer, CompressionMethod method) {
  streamer.bytesWritten = 0;
  streamer.status = StreamStatus::Ended;
  if (streamer.headerReserve % kRecordAlignment != 0) {
    throw Exception("Used an invalid Streamer header_reserve --- must divide evenly by 4");
  }
  if (streamer.footerReserve % kRecordAlignment != 0) {
    throw Exception("Used an invalid Streamer footer_reserve --- must divide evenly by 4");
  }
  headerReserve_ = streamer.headerReserve;
  footerReserve_ = streamer.footerReserve;
  // A chunk size of 100 gives the smallest size, 1024, and one of 4096 gives 8192, each plus the
  // header reserve.
  fullSize_ = headerReserve_ + std::max(size_t{2} * streamer.chunkSize, kSmallestFullSize);
  buffer_.Reserve(fullSize_);
  // Needs headerReserve_, which is set above.
  BeginChunk();
  method_ = method;
  accepting_ = true;
  streamer_ = &streamer;
}

void StreamOutput::Close() noexcept {
  streamer_ = nullptr;
  buffer_.Clear();
}

// Every chunk names its model anew, so that it can be read on its own.
void StreamOutput::BeginChunk() {
  buffer_.Clear();
  buffer_.AppendFill(headerReserve_);
  currentModel_ = kNoStreamIndex;
}

ByteWriter& StreamOutput::RecordsOf(uint32_t streamIndex) {
  if (streamIndex != currentModel_) {
    buffer_.Append(ModelSwitchRecord{.streamIndex = streamIndex});
    currentModel_ = streamIndex;
  }
  return buffer_;
}

bool StreamOutput::AppendBlob(uint32_t streamIndex, PagedReader& file, uint64_t offset,
                              uint32_t size) {
  // A blob has to hold at least the four-byte code that is read below. On failure nothing is
  // appended.
  if (size < sizeof(uint32_t) || !file.Read(offset, size, blob_)) return false;
  // Has to come before the flush. A switch record at the start of the blob's own chunk would hide
  // the code that BeginsCompressed looks for, and the blob would be compressed again.
  RecordsOf(streamIndex);

  // A 'Z' blob takes a chunk of its own, so that the flush does not compress it again.
  const bool compressed = ByteReader(blob_).Read<uint32_t>() == kCompressedBlockCode;
  if (compressed) Flush();
  buffer_.AppendBytes(blob_);
  if (compressed) Flush();
  return true;
}

size_t StreamOutput::FlushKeyedDataBatch(ByteSpan records) {
  // Puts the batch at the start of a chunk, where BeginsCompressed finds its code.
  Flush();
  compressed_.Clear();
  if (CompressToBlockRecord(records, compressed_)) records = compressed_.View();
  buffer_.Append(KeyedDataBatchHeader{.size = static_cast<uint32_t>(records.size())});
  buffer_.AppendBytes(records);
  // Taken before the flush empties the buffer. It includes the header reserve but not the footer.
  const size_t size = buffer_.Size();
  Flush();
  return size;
}

bool StreamOutput::CompressChunk(CompressionMethod method) {
  const ByteSpan records = buffer_.View().subspan(headerReserve_);
  if (BeginsCompressed(records)) return false;
  compressed_.Clear();
  // The same reserve as in buffer_, so that Flush can send either one.
  compressed_.AppendFill(headerReserve_);
  return CompressToBlockRecord(records, compressed_, method);
}

bool StreamOutput::Flush(CompressionMethod method) {
  if (!HasRecords()) return accepting_;
  ByteWriter& chunk = CompressChunk(method) ? compressed_ : buffer_;
  chunk.AppendFill(footerReserve_);

  // A chunk is offered once, even to a streamer that throws. The buffer has room for the reserve.
  const ScopeExit nextChunk([this] { BeginChunk(); });
  // Added before the write, so the streamer already sees this chunk in its total.
  streamer_->bytesWritten += chunk.Size();
  const Stopwatch stopwatch;
  // A refusal only clears accepting_, which stays false until the next Open. Later flushes still
  // write, so callers that want to pause have to check Accepting().
  if (!streamer_->Write(chunk.MutableView())) accepting_ = false;
  lastWriteMilliseconds_ = stopwatch.Milliseconds();
  return accepting_;
}

}  // namespace ZR::Store
