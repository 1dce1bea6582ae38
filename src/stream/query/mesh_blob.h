#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "zr/base/vec3.h"

namespace ZR::Store {

// The corners of a mesh: three for each triangle, then two for each line, then its points.
struct ParsedMesh {
  static constexpr size_t kKindCount = 3;

  // 0 for the triangles, 1 for the lines, 2 for the points.
  std::span<const Vec3d> OfKind(size_t kind) const {
    const size_t end = kind + 1 < kKindCount ? starts[kind + 1] : vertices.size();
    return std::span(vertices).subspan(starts[kind], end - starts[kind]);
  }

  std::vector<Vec3d> vertices;
  std::array<size_t, kKindCount> starts{};
};

// Reads the level blobs of one mesh, decompressed. No bytes are a mesh without vertices. False,
// with `mesh` empty, for a foreign record and for a count or an index that the bytes don't bear
// out.
bool ParseMeshBlob(ByteSpan blob, ParsedMesh& mesh);

}  // namespace ZR::Store
