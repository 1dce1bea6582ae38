#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/records/tessellation.h"

namespace ZR {

// Lists of point indices in one array, which is reused when the lists are read anew.
struct Polylines {
  std::vector<uint32_t> indices;
  std::vector<size_t> ends;  // Where each polyline ends in `indices`.

  size_t size() const { return ends.size(); }

  std::span<const uint32_t> operator[](size_t polyline) const {
    const size_t start = polyline > 0 ? ends[polyline - 1] : 0;
    return std::span(indices).subspan(start, ends[polyline] - start);
  }
};

// Replaces `out` with the polylines of a wire tessellation, as indices of points, not of
// coordinates. A tessellation without words is one polyline through all its points. Fails at the
// first polyline that runs past the words or names a point that is not there; those before it stay.
Status ReadPolylines(const Tess3DWireData& wire, const TessBaseData& base, Polylines& out);

// Reads the wires that bound one face of a Tess3D. The records must outlive the reader.
class FaceWireReader {
 public:
  FaceWireReader(const Tess3DData& tess3D, const TessBaseData& base, const TessFaceData& face)
      : indices_(tess3D.WireIndices()),
        sizes_(face.WireSizes()),
        pointCount_(base.Coordinates().size() / 3),
        firstStart_(face.wireStart),
        start_(face.wireStart) {}

  uint32_t Count() const { return static_cast<uint32_t>(sizes_.size()); }

  // Points `pointOffsets` at the wire in the host's memory. They are offsets of coordinates, three
  // times the index of the point. Fails when the wire or one of its points is not there. Reading
  // the wires in rising order takes linear time.
  Status Read(uint32_t wire, std::span<const uint32_t>& pointOffsets);

 private:
  uint32_t SizeOf(uint32_t wire) const { return sizes_[wire] & ~kFaceWireFlags; }

  std::span<const uint32_t> indices_;
  std::span<const uint32_t> sizes_;
  size_t pointCount_;
  uint32_t firstStart_;
  uint32_t wire_ = 0;  // The wire that begins at start_.
  uint64_t start_;
};

}  // namespace ZR
