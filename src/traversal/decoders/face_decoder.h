#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "traversal/holders.h"

namespace ZR {

// The triangles of a face, three corners each. A corner holds the host's offsets into the arrays of
// doubles: divide by 3 for the index of a point or normal, by 2 for that of a texture position.
struct FaceCorners {
  struct Pair {
    uint32_t normal;
    uint32_t point;
    friend bool operator==(const Pair&, const Pair&) = default;
  };
  struct Triple {
    uint32_t normal;
    uint32_t texture;
    uint32_t point;
    friend bool operator==(const Triple&, const Triple&) = default;
  };

  std::vector<Pair> pairs;      // Triangles without texture positions.
  std::vector<Triple> triples;  // Triangles with them.

  // For a face with colours, one for each pair and then one for each triple. See PackRgba.
  std::vector<uint32_t> colours;

  void Clear() {
    pairs.clear();
    triples.clear();
    colours.clear();
  }
};

// The colour whose bytes in memory are red, green, blue and alpha.
constexpr uint32_t PackRgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16 | uint32_t{alpha} << 24;
}

// The packed colour of a vertex, which must lie within the bytes. Without alpha it is opaque.
uint32_t ReadVertexColour(std::span<const uint8_t> colourBytes, size_t vertex, bool hasAlpha);

// Appends the triangles, fans and strips of one face to `out` as plain triangles.
//
// Fails when the face's counts run past its sizes, its colours or the indices, when an offset lies
// outside its array, or when a fan or strip of a one-normal group is not marked as such. What was
// appended before stays, and is sound. Normal offsets are not checked in a tessellation that has no
// normals: there they mean nothing.
Status DecodeTessFace(const Tess3DData& tess3D, const TessBaseData& base, uint32_t faceIndex,
                      FaceCorners& out);

inline Status DecodeTessFace(const Tess3DHolder& tess3D, uint32_t faceIndex, FaceCorners& out) {
  return DecodeTessFace(*tess3D, tess3D.GetBase(), faceIndex, out);
}

}  // namespace ZR
