/*
 * Turns the bytes of Q, R and r records into a Geometry and places the result in space. A Q record
 * brings its vertices and 16-bit indices along, while an R record brings only counts, from which
 * the indices are made up, and its vertices follow in r chunks. The flags of the first record
 * decide how each later vertex is laid out, so it has to be decoded before the chunks. Primitives
 * can be placed only once the geometry is complete.
 */
#include "support/stream_geometry.h"

#include <algorithm>
#include <numeric>

namespace ZR::Testing::Streamed {
namespace {

using Counts = std::array<uint32_t, 3>;

constexpr uint32_t kVertexNormals = 0x10000000;
constexpr uint32_t kVertexUvs = 0x20000000;
constexpr uint32_t kVertexValues = 0x40000000;
constexpr uint32_t kTransparency = 0x80000000;
constexpr size_t kMostIndexedVertices = 65535;

// The optional fields follow the position in this fixed order, so a vertex takes from 12 bytes,
// for a bare position, to 36 with normal, uv and value. The geometry's flags must be set before
// the call.
Vertex ReadVertex(FieldCursor& in, const Geometry& geometry) {
  Vertex vertex;
  vertex.position = in.Read<Float3>();
  if (geometry.HasNormals()) vertex.normal = in.Read<Float3>();
  if (geometry.HasUvs()) vertex.uv = in.Read<std::array<float, 2>>();
  if (geometry.HasValues()) vertex.value = in.Word();
  return vertex;
}

// The elements of each kind must cover its indices, one after another.
void ReadElements(FieldCursor& in, const Counts& counts, Geometry& geometry) {
  for (size_t kind = 0; kind < counts.size(); ++kind) {
    geometry.elements[kind] = in.ReadList<Element>(counts[kind]);
    // With 9 indices, the ranges (0, 6) and (6, 3) pass, while (0, 6) and (7, 2) leave a gap at 6.
    // The sum is 64 bits wide so that large counts cannot wrap round to a matching total.
    uint64_t covered = 0;
    for (const Element& element : geometry.elements[kind]) {
      if (element.first != covered) throw StreamError("element ranges leave a gap or overlap");
      covered += element.count;
    }
    if (covered != geometry.indices[kind].size()) {
      throw StreamError("element ranges do not cover the indices");
    }
  }
}

void ReadIndexed(FieldCursor& in, Geometry& geometry) {
  const uint32_t vertexCount = in.Word();
  const auto indexCounts = in.Read<Counts>();
  const auto elementCounts = in.Read<Counts>();
  if (vertexCount > kMostIndexedVertices) throw StreamError("too many vertices for a Q record");
  for (uint32_t i = 0; i < vertexCount; ++i) geometry.vertices.push_back(ReadVertex(in, geometry));

  for (size_t kind = 0; kind < indexCounts.size(); ++kind) {
    for (const uint16_t index : in.ReadList<uint16_t>(indexCounts[kind])) {
      if (index >= vertexCount) throw StreamError("an index names no vertex");
      geometry.indices[kind].push_back(index);
    }
  }
  // The element ranges after this are whole words, so what is left over beyond a multiple of 4 is
  // padding behind the 16-bit indices. Three indices take 6 bytes and are followed by 2 bytes of
  // 0xFF.
  in.ExpectFill(in.Left() % 4, 0xFF);
  ReadElements(in, elementCounts, geometry);
}

void ReadUnindexed(FieldCursor& in, Geometry& geometry) {
  const auto indexCounts = in.Read<Counts>();
  const auto elementCounts = in.Read<Counts>();
  in.ExpectFill(8, 0);
  uint32_t first = 0;
  for (size_t kind = 0; kind < indexCounts.size(); ++kind) {
    geometry.indices[kind].resize(indexCounts[kind]);
    std::iota(geometry.indices[kind].begin(), geometry.indices[kind].end(), first);
    first += indexCounts[kind];
  }
  ReadElements(in, elementCounts, geometry);
}

size_t IndexCount(const Geometry& geometry) {
  return geometry.indices[kFaces].size() + geometry.indices[kLines].size() +
         geometry.indices[kPoints].size();
}

}  // namespace

bool Geometry::HasNormals() const { return (flags & kVertexNormals) != 0; }
bool Geometry::HasUvs() const { return (flags & kVertexUvs) != 0; }
bool Geometry::HasValues() const { return (flags & kVertexValues) != 0; }
bool Geometry::HasTransparency() const { return (flags & kTransparency) != 0; }
// Each index of an R record stands for one vertex of its own, so the two totals meet when the last
// chunk is in.
bool Geometry::IsComplete() const { return indexed || vertices.size() == IndexCount(*this); }

Point Apply(const Matrix& matrix, const Point& point) {
  Point result;
  for (size_t row = 0; row < 3; ++row) {
    result[row] = matrix[row] * point[0] + matrix[3 + row] * point[1] + matrix[6 + row] * point[2] +
                  matrix[9 + row];
  }
  return result;
}

// Each column of `first` goes through the axes of `second`, and only the translation column also
// gets the translation of `second`. If `first` moves by 1 along x and `second` scales by 2 and
// then moves by 10, the result moves by 2 * 1 + 10 = 12; the other way round it would be 11.
Matrix Compose(const Matrix& first, const Matrix& second) {
  Matrix result{};
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 4; ++column) {
      for (size_t k = 0; k < 3; ++k) {
        result[3 * column + row] += second[3 * k + row] * first[3 * column + k];
      }
    }
    result[9 + row] += second[9 + row];
  }
  return result;
}

Geometry DecodeGeometry(const RawRecord& record) {
  if (record.code != 'Q' && record.code != 'R') throw StreamError("expected a Q or R record");
  FieldCursor in(record.bytes);
  const auto [code, meshKey, flags] = in.Read<Counts>();
  Geometry geometry;
  geometry.flags = flags;
  geometry.indexed = code == 'Q';
  if (geometry.indexed) {
    ReadIndexed(in, geometry);
  } else {
    ReadUnindexed(in, geometry);
  }
  // PlacePrimitives steps through these lists by threes and twos without a check of its own, and
  // relies on this one to stay in range.
  if (geometry.indices[kFaces].size() % 3 != 0 || geometry.indices[kLines].size() % 2 != 0) {
    throw StreamError("the indices do not make whole triangles and lines");
  }
  return geometry;
}

void AddVertexChunk(const RawRecord& record, Geometry& geometry) {
  if (record.code != 'r') throw StreamError("expected an r record");
  FieldCursor in(record.bytes);
  in.Take(12);
  while (in.Left() > 0) {
    // Asked before each vertex, so the exact number passes and one more fails. A Q geometry counts
    // as complete from the start and takes no vertices here.
    if (geometry.IsComplete()) throw StreamError("more vertices than the mesh has indices");
    geometry.vertices.push_back(ReadVertex(in, geometry));
  }
}

Geometry DecodeLevelBlobs(std::span<const uint8_t> bytes) {
  const std::vector<RawRecord> records = SplitStream(bytes);
  if (records.empty()) throw StreamError("no level blob");
  Geometry geometry = DecodeGeometry(records.front());
  for (size_t i = 1; i < records.size(); ++i) AddVertexChunk(records[i], geometry);
  if (!geometry.IsComplete()) throw StreamError("vertex chunks are missing");
  return geometry;
}

// The geometry must be set and complete, since the indices of an R record may otherwise name
// vertices that have not arrived. Results are appended, so the lists should be empty beforehand.
void PlacePrimitives(PlacedInstance& placed) {
  const Geometry& geometry = *placed.geometry;
  const auto corner = [&](size_t kind, size_t index) {
    const Float3& position = geometry.vertices[geometry.indices[kind][index]].position;
    return Apply(placed.matrix, {position[0], position[1], position[2]});
  };
  for (size_t i = 0; i < geometry.indices[kFaces].size(); i += 3) {
    placed.triangles.push_back({corner(kFaces, i), corner(kFaces, i + 1), corner(kFaces, i + 2)});
  }
  for (size_t i = 0; i < geometry.indices[kLines].size(); i += 2) {
    placed.lines.push_back({corner(kLines, i), corner(kLines, i + 1)});
  }
  for (size_t i = 0; i < geometry.indices[kPoints].size(); ++i) {
    placed.points.push_back(corner(kPoints, i));
  }
}

}  // namespace ZR::Testing::Streamed
