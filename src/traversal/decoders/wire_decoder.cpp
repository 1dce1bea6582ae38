/*
 * Turns the host's wire words into points, checking lengths and offsets before use. ReadPolylines
 * copies point indices into arrays of its own, while FaceWireReader hands out views of the host's
 * array. The reader remembers where the last wire began, so its answers depend on that cursor and
 * going back costs a new sum.
 */
#include "traversal/decoders/wire_decoder.h"

#include <algorithm>
#include <numeric>

namespace ZR {
namespace {

// The division rounds down, so offsets 3, 4 and 5 all name point 1; with two points, offset 6 is
// the first to fail.
bool AllNamePoints(std::span<const uint32_t> offsets, size_t pointCount) {
  return std::ranges::all_of(offsets, [&](uint32_t offset) { return offset / 3 < pointCount; });
}

}  // namespace

Status ReadPolylines(const Tess3DWireData& wire, const TessBaseData& base, Polylines& out) {
  out.indices.clear();
  out.ends.clear();
  const size_t pointCount = base.Coordinates().size() / 3;

  std::span<const uint32_t> words = wire.Words();
  if (words.empty() && !base.Coordinates().empty()) {
    out.indices.resize(pointCount);
    std::iota(out.indices.begin(), out.indices.end(), 0U);
    out.ends.push_back(pointCount);
  }

  while (!words.empty()) {
    const size_t length = words.front() & ~kPolylineFlags;
    // The words left include the length word itself: a length of 3 needs 4 of them.
    if (length >= words.size()) return Status::Error;
    const std::span<const uint32_t> offsets = words.subspan(1, length);
    if (!AllNamePoints(offsets, pointCount)) return Status::Error;

    for (uint32_t offset : offsets) out.indices.push_back(offset / 3);
    out.ends.push_back(out.indices.size());
    words = words.subspan(1 + length);
  }
  return Status::Ok;
}

Status FaceWireReader::Read(uint32_t wire, std::span<const uint32_t>& pointOffsets) {
  pointOffsets = {};
  if (wire >= Count()) return Status::Error;
  // Sizes can only be added going forwards, so an earlier wire starts again from the face's first.
  if (wire < wire_) {
    wire_ = 0;
    start_ = firstStart_;
  }
  for (; wire_ < wire; ++wire_) start_ += SizeOf(wire_);

  // An empty wire succeeds even when its start lies past the indices.
  if (SizeOf(wire) == 0) return Status::Ok;
  if (start_ + SizeOf(wire) > indices_.size()) return Status::Error;
  const std::span<const uint32_t> offsets = indices_.subspan(start_, SizeOf(wire));
  if (!AllNamePoints(offsets, pointCount_)) return Status::Error;
  pointOffsets = offsets;
  return Status::Ok;
}

}  // namespace ZR
