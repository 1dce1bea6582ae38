#pragma once

#include <cstdint>
#include <span>

namespace ZR::Store {

// How a request ended. Its closing 'T' record carries the same value.
enum class StreamStatus : uint32_t {
  Ended = 0,
  Refused = 1,  // The streamer asked for a pause; the next request takes up the work.
  Idle = 2,     // A stream request found nothing to send.
};

// Where a StreamState writes the answer to a request, chunk by chunk.
//
// A chunk is `headerReserve` zero bytes, then whole records (or one 'Z' record that holds them
// compressed), then `footerReserve` zero bytes. The reserves are room for the transport's own
// framing and must be multiples of 4.
class Streamer {
 public:
  virtual ~Streamer() = default;

  // Takes one chunk, which it may write into and must not keep. Returning false asks the request to
  // end at its next check: this chunk counts as delivered, and a few more may still follow.
  virtual bool Write(std::span<uint8_t> chunk) = 0;

  // The preferred size of a chunk. Records gather to about twice this before they are compressed.
  uint32_t chunkSize = 0;
  uint32_t headerReserve = 0;
  uint32_t footerReserve = 0;

  // The outcome of the latest request. The byte count includes the reserves.
  uint64_t bytesWritten = 0;
  StreamStatus status = StreamStatus::Ended;
};

}  // namespace ZR::Store
