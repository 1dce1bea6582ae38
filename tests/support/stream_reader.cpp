/*
 * Splits incoming bytes into records, keeps every record that decodes, and builds up a picture of
 * the models and their placements. Records that steer the reading itself, such as a change of
 * model, the version or a reset, are handled here, and the rest go to DecodeRecord. Placed
 * instances are worked out from the picture on request, so they reflect what has arrived by then.
 */
#include "support/stream_reader.h"

#include <algorithm>
#include <iterator>

#include "support/stream_decoder.h"
#include "support/stream_geometry.h"
#include "support/temp_folder.h"

namespace ZR::Testing {
namespace {

using namespace Streamed;

constexpr uint32_t kFormatVersion = 76;
constexpr uint32_t kResetAcknowledged = 4;

void CheckVersion(const RawRecord& record, bool seenBefore) {
  if (seenBefore) throw StreamError("sent twice");
  if (record.Words() != std::vector<uint32_t>{'V', kFormatVersion, kFormatVersion, kRootModel, 0}) {
    throw StreamError("not the expected version");
  }
}

// A matrix that was reported missing leaves things where they are.
Matrix MatrixOf(const ModelContent& model, uint32_t key) {
  const auto found = model.matrices.find(key);
  return found != model.matrices.end() ? found->second : kIdentity;
}

PlacedInstance Place(const ModelContent& model, const Placement& placement, uint32_t key) {
  PlacedInstance placed;
  placed.model = placement.model;
  placed.includeKey = placement.includeKey;
  placed.key = key;
  placed.instance = model.instances.at(key);
  // The instance's matrix applies first and the placement's second, which takes a point from the
  // model into the stream's space.
  placed.matrix = Compose(MatrixOf(model, placed.instance.matrix), placement.matrix);

  uint32_t meshKey = placed.instance.mesh;
  // An instance may name a selector in place of a mesh, so this has to be settled before the mesh
  // is looked up.
  if (const auto selector = model.selectors.find(meshKey); selector != model.selectors.end()) {
    meshKey = selector->second.meshes[selector->second.chosen];
  }
  auto mesh = model.meshes.find(meshKey);
  if (mesh != model.meshes.end() && mesh->second.base != 0) {
    // The matrix of a derived mesh goes innermost, before those of the instance and the placement.
    // Only one step is followed: a base that is itself derived has no geometry, and the instance
    // then stays without any.
    placed.matrix = Compose(MatrixOf(model, mesh->second.matrix), placed.matrix);
    mesh = model.meshes.find(mesh->second.base);
  }
  if (mesh != model.meshes.end() && mesh->second.geometry && mesh->second.geometry->IsComplete()) {
    placed.geometry = &*mesh->second.geometry;
    PlacePrimitives(placed);
  }
  return placed;
}

}  // namespace

std::span<const RawRecord> StreamReader::Feed(std::span<const uint8_t> bytes) {
  const size_t first = records_.size();
  for (RawRecord& record : SplitStream(bytes, &wrappers_)) {
    // Set before the record is looked at, so an N record still carries the model that was current
    // before it.
    record.model = currentModel_;
    try {
      if (record.code == 'N') {
        currentModel_ = record.Word(1);
      } else if (record.code == 'V') {
        // The exchange marks the version as seen and hands over the earlier value, so a second V
        // record fails unless a reset came in between.
        CheckVersion(record, std::exchange(versionSeen_, true));
      } else if (record.code == '4' && record.Word(1) == kResetAcknowledged) {
        // After a reset the stream starts anew and may send its version again. The records so far
        // and the current model stay.
        picture_ = {};
        versionSeen_ = false;
      } else {
        DecodeRecord(record, picture_);
      }
    } catch (const StreamError& error) {
      throw StreamError("record " + std::to_string(records_.size()) + " (" + CodesOf({&record, 1}) +
                        "): " + error.what());
    }
    // Moved only after decoding, because the error message above needs the record. One that fails
    // is not kept, and the number in its message is the index it would have had.
    records_.push_back(std::move(record));
  }
  return std::span(records_).subspan(first);
}

std::span<const RawRecord> StreamReader::FeedChunk(std::span<const uint8_t> chunk,
                                                   size_t headerReserve, size_t footerReserve) {
  FieldCursor in(chunk);
  in.ExpectFill(headerReserve, 0);
  // Also keeps the subtraction below from going under zero. A chunk of 100 bytes with reserves of
  // 16 and 4 holds 80 bytes of records.
  if (in.Left() <= footerReserve) throw StreamError("a chunk without records");
  const std::span<const uint8_t> bytes = in.Take(in.Left() - footerReserve);
  in.ExpectFill(footerReserve, 0);
  return Feed(bytes);
}

std::vector<RawRecord> StreamReader::RecordsOf(uint32_t code) const {
  std::vector<RawRecord> found;
  std::ranges::copy_if(records_, std::back_inserter(found),
                       [&](const RawRecord& record) { return record.code == code; });
  return found;
}

size_t StreamReader::Count(uint32_t code) const {
  return static_cast<size_t>(std::ranges::count(records_, code, &RawRecord::code));
}

const ModelContent& StreamReader::Content(uint32_t streamIndex) const {
  // One shared empty model, so that a reference can be returned for an index that has brought
  // nothing yet.
  static const ModelContent kNothing;
  const auto found = picture_.models.find(streamIndex);
  return found != picture_.models.end() ? found->second : kNothing;
}

// A model counts once per placement: 3 instances under 2 placements give 6 entries. Placements
// marked hidden are included.
std::vector<PlacedInstance> StreamReader::PlacedInstances() const {
  std::vector<PlacedInstance> placed;
  for (const Placement& placement : picture_.placements) {
    const ModelContent& model = Content(placement.model);
    for (const uint32_t key : model.instanceOrder) placed.push_back(Place(model, placement, key));
  }
  return placed;
}

StreamReader ReadWholeStream(std::span<const uint8_t> bytes) {
  StreamReader reader;
  const std::span<const RawRecord> records = reader.Feed(bytes);
  if (records.empty() || records.front().code != 'V' || records.back().code != 'T') {
    throw StreamError("a whole stream begins with V and ends with T");
  }
  for (const auto& [index, model] : reader.Picture().models) {
    for (const auto& [key, mesh] : model.meshes) {
      // A mesh without geometry passes, as it may be derived or ejected; only one whose vertices
      // have stopped short is an error.
      if (mesh.geometry && !mesh.geometry->IsComplete()) {
        throw StreamError("mesh " + std::to_string(key) + " lacks vertex chunks");
      }
    }
  }
  return reader;
}

StreamReader ReadStreamFile(const std::string& path) { return ReadWholeStream(ReadFile(path)); }

}  // namespace ZR::Testing
