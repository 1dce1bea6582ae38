#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "support/model_fixture.h"
#include "support/stream_reader.h"
#include "zr/store/stream_state.h"

namespace ZR::Testing {

// A viewer: every chunk goes through the strict reader.
class ReadingStreamer final : public Store::Streamer {
 public:
  bool Write(std::span<uint8_t> chunk) override;

  StreamReader reader;
  size_t chunkCount = 0;
  // Asked after each chunk whether the viewer takes more. Without it, it always does.
  std::function<bool()> accepts;
};

// A model that includes itself, as a converted one does, and a stream of it.
class StreamFixture : public ModelFixture {
 protected:
  static constexpr uint32_t kFirstPlacement = 0xFFFFFFFE;

  StreamFixture() { model.IncludeModel(model); }

  // A transform that scales and then moves.
  static Store::Matrix3x4 At(Vec3d position, double scale = 1);

  Store::InstanceKey Place(Store::MeshKey mesh, Vec3d position = {}, double scale = 1);

  // Prepares the model and makes `state`.
  void Start(uint32_t controlFlags = Store::StreamControlFlags::kSynchronous);

  // The records of one answer.
  std::vector<RawRecord> Ask(const Store::StreamRequest& request);
  std::vector<RawRecord> Ask(Store::RequestKind kind) { return Ask({.kind = kind}); }

  // Repeats a Stream request until the state is idle. Returns how many it took.
  size_t StreamUntilIdle(const std::optional<Store::StreamCamera>& camera = std::nullopt);

  const StreamPicture& Picture() const { return viewer.reader.Picture(); }
  const Streamed::ModelContent& Content(uint32_t index = Streamed::kFirstAttachedModel) const {
    return viewer.reader.Content(index);
  }

  ReadingStreamer viewer;
  std::optional<Store::StreamState> state;
};

}  // namespace ZR::Testing
