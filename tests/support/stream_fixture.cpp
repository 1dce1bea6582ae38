/*
 * Feeds what a stream state writes straight into a checking reader, so that a test sees decoded
 * records instead of bytes. Start must come before Ask and StreamUntilIdle, which both use the
 * state it makes. Records pile up in the reader from one request to the next, until Start replaces
 * it.
 */
#include "support/stream_fixture.h"

#include <stdexcept>

namespace ZR::Testing {

bool ReadingStreamer::Write(std::span<uint8_t> chunk) {
  reader.FeedChunk(chunk, headerReserve, footerReserve);
  ++chunkCount;
  return !accepts || accepts();
}

Store::Matrix3x4 StreamFixture::At(Vec3d position, double scale) {
  return {scale, 0, 0, 0, scale, 0, 0, 0, scale, position.x, position.y, position.z};
}

Store::InstanceKey StreamFixture::Place(Store::MeshKey mesh, Vec3d position, double scale) {
  return model.InsertInstance({.mesh = mesh, .matrix = model.InsertMatrix(At(position, scale))});
}

void StreamFixture::Start(uint32_t controlFlags) {
  // The reader goes together with the state, because it would reject the V record of a second
  // stream as sent twice. chunkCount and accepts carry over.
  state.reset();
  viewer.reader = {};
  model.PrepareStream(1);
  state.emplace(model, controlFlags);
}

std::vector<RawRecord> StreamFixture::Ask(const Store::StreamRequest& request) {
  const std::vector<RawRecord>& records = viewer.reader.Records();
  // A count and not an iterator, since feeding grows the vector and may move its contents.
  const auto known = static_cast<ptrdiff_t>(records.size());
  state->Stream(viewer, request);
  return {records.begin() + known, records.end()};
}

size_t StreamFixture::StreamUntilIdle(const std::optional<Store::StreamCamera>& camera) {
  constexpr size_t kMostRequests = 3000;
  for (size_t count = 1; count <= kMostRequests; ++count) {
    state->Stream(viewer, {.kind = Store::RequestKind::Stream,
                           .camera = camera,
                           .viewportAspect = 1,
                           .viewportWidth = 1000,
                           .viewportHeight = 1000});
    // The request that finds the state idle is counted too, so the least result is 1.
    if (viewer.status == Store::StreamStatus::Idle) return count;
  }
  throw std::runtime_error("the stream never became idle");
}

}  // namespace ZR::Testing
