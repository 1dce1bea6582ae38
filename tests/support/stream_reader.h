#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/stream_entities.h"
#include "support/stream_records.h"

namespace ZR::Testing {

// What a viewer knows after the records so far.
struct StreamPicture {
  // By stream index.
  std::map<uint32_t, Streamed::ModelContent> models;
  // The stream index of the first model that was announced.
  std::optional<uint32_t> mainModel;
  // The placements that have not been removed, in the order of their arrival.
  std::vector<Streamed::Placement> placements;
  // By stream include key and instance key.
  std::map<std::pair<uint32_t, uint32_t>, Streamed::Appearance> overrides;
  // The last 'B' record.
  std::optional<Streamed::SceneBounds> sceneBounds;
  // The last 'p' record of each set: 0 instances, 1 models, 2 ejected meshes.
  std::map<uint32_t, std::vector<Streamed::Bounds>> previews;
  // The 'm' records that still hold; those of a model go when it is detached.
  std::vector<Streamed::EntityNotice> missing;
  // The '0' records.
  std::vector<Streamed::EntityNotice> removed;
  // The texts of the 'u' and 'U' records.
  std::vector<std::string> texts;
};

// A strict receiver of streams. Feed throws StreamError on an unknown code, a left-over byte, wrong
// padding, an entity sent twice, and an entity used before it was either sent or reported missing.
// It follows ejections, detached models and resets as a viewer would.
//
//   const StreamReader stream = ReadStreamFile(path);
//   for (const Streamed::PlacedInstance& placed : stream.PlacedInstances()) ...
//   EXPECT_EQ(CodesOf(reader.Feed(answer)), "N 176 T");
class StreamReader {
 public:
  // Reads whole records: a file, the answer to a request, or one chunk. Returns these records,
  // valid until the next call.
  std::span<const RawRecord> Feed(std::span<const uint8_t> bytes);
  // The same for one chunk that lies between the zero bytes of a sink's reserves.
  std::span<const RawRecord> FeedChunk(std::span<const uint8_t> chunk, size_t headerReserve,
                                       size_t footerReserve);

  // Every record so far, in order, with 'Z' and 'D' expanded.
  const std::vector<RawRecord>& Records() const { return records_; }
  std::vector<RawRecord> RecordsOf(uint32_t code) const;
  size_t Count(uint32_t code) const;
  const Wrappers& SeenWrappers() const { return wrappers_; }

  const StreamPicture& Picture() const { return picture_; }
  // Empty for a model of which nothing has arrived.
  const Streamed::ModelContent& Content(uint32_t streamIndex = Streamed::kFirstAttachedModel) const;

  // Every instance under every placement of its model: placements, and instances within each, in
  // the order of their arrival. Hidden instances are listed too.
  std::vector<Streamed::PlacedInstance> PlacedInstances() const;

 private:
  std::vector<RawRecord> records_;
  Wrappers wrappers_;
  StreamPicture picture_;
  uint32_t currentModel_ = kAbsent;
  bool versionSeen_ = false;
};

// Reads a .zrs file, or its bytes. Beyond the reader's own checks, it must begin with 'V', end with
// 'T' and hold no half-sent mesh.
StreamReader ReadWholeStream(std::span<const uint8_t> bytes);
StreamReader ReadStreamFile(const std::string& path);

}  // namespace ZR::Testing
