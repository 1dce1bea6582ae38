/*
 * Turns one face of a tessellation into separate triangles, whatever mix of triangles, fans and
 * strips it is stored as. DecodeTessFace walks kGroups in order and hands the groups that the face
 * uses to one FaceDecoder, which reads counts from the size list and vertices from the index
 * array. Both lists are consumed from the front, and a running vertex count locates the colours,
 * so the groups must be decoded in the order of their data and none in use may be left out. A run
 * of vertices is checked as a whole before its corners are appended.
 */
#include "traversal/decoders/face_decoder.h"

#include <array>
#include <limits>

namespace ZR {
namespace {

enum class Shape { Triangles, Fans, Strips };

// An element is a triangle, a fan or a strip.
enum class Normals {
  PerVertex,
  PerElement,  // One normal stands before the element's vertices.
  AsMarked,    // Each element's size word says which.
};

struct Group {
  uint16_t flag;
  Shape shape;
  Normals normals;
  uint32_t textureSets;
};

// Only plain textured triangles follow the face's own number of texture sets.
constexpr uint32_t kSetsOfFace = std::numeric_limits<uint32_t>::max();

// In the order in which the groups' data follow one another.
constexpr std::array<Group, 12> kGroups = {{
    {TriangleGroup::kTriangles, Shape::Triangles, Normals::PerVertex, 0},
    {TriangleGroup::kFans, Shape::Fans, Normals::PerVertex, 0},
    {TriangleGroup::kStrips, Shape::Strips, Normals::PerVertex, 0},
    {TriangleGroup::kOneNormalTriangles, Shape::Triangles, Normals::PerElement, 0},
    {TriangleGroup::kOneNormalFans, Shape::Fans, Normals::PerElement, 0},
    {TriangleGroup::kOneNormalStrips, Shape::Strips, Normals::AsMarked, 0},
    {TriangleGroup::kTexturedTriangles, Shape::Triangles, Normals::PerVertex, kSetsOfFace},
    {TriangleGroup::kTexturedFans, Shape::Fans, Normals::PerVertex, 1},
    {TriangleGroup::kTexturedStrips, Shape::Strips, Normals::PerVertex, 1},
    {TriangleGroup::kTexturedOneNormalTriangles, Shape::Triangles, Normals::PerElement, 1},
    {TriangleGroup::kTexturedOneNormalFans, Shape::Fans, Normals::PerElement, 1},
    {TriangleGroup::kTexturedOneNormalStrips, Shape::Strips, Normals::PerElement, 1},
}};

// Consecutive vertices in the index array. A vertex is its normal, unless they share one, then a
// position in each texture set, then its point.
struct VertexRun {
  const uint32_t* words = nullptr;  // Begins with the shared normal, if there is one.
  size_t count = 0;
  bool sharesNormal = false;
  size_t textureSets = 0;

  // A shared normal stands outside the stride. With two texture sets and a normal per vertex the
  // stride is 4: vertex 1 has its normal in word 4, its texture positions in words 5 and 6 and its
  // point in word 7.
  size_t Stride() const { return (sharesNormal ? 1 : 2) + textureSets; }
  size_t Head() const { return sharesNormal ? 1 : 0; }

  uint32_t Normal(size_t vertex) const { return words[sharesNormal ? 0 : vertex * Stride()]; }
  // Gives the position in the first texture set; further sets only widen the stride. The 1 steps
  // over either the vertex's own normal or the shared one, so the formula holds for both layouts.
  uint32_t Texture(size_t vertex) const { return words[vertex * Stride() + 1]; }
  uint32_t Point(size_t vertex) const { return words[vertex * Stride() + 1 + textureSets]; }
};

// Calls `corner` with the vertex of each corner, triangle after triangle.
template <typename Corner>
void ForEachCorner(Shape shape, size_t vertexCount, Corner corner) {
  if (shape == Shape::Triangles) {
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) corner(vertex);
    return;
  }
  // The winding of a strip alternates, so odd triangles swap two vertices to keep the same
  // orientation: triangle 0 is 1, 2, 0 and triangle 1 is 2, 1, 3. The bound is a sum because
  // vertexCount - 2 would wrap around for fewer than two vertices.
  for (size_t t = 0; t + 2 < vertexCount; ++t) {
    const auto vertices = shape == Shape::Fans ? std::array<size_t, 3>{0, t + 1, t + 2}
                          : t % 2 == 0         ? std::array{t + 1, t + 2, t}
                                               : std::array{t + 1, t, t + 2};
    for (size_t vertex : vertices) corner(vertex);
  }
}

// Fans and strips need at least two vertices here, or the subtraction wraps around; DecodeRun
// returns early for fewer than three. A strip of 5 vertices adds 3 * 3 = 9 corners.
template <typename T, typename Make>
void AppendCorners(std::vector<T>& list, Shape shape, size_t vertexCount, Make make) {
  const size_t start = list.size();
  list.resize(start + (shape == Shape::Triangles ? vertexCount : 3 * (vertexCount - 2)));
  T* next = list.data() + start;
  ForEachCorner(shape, vertexCount, [&](size_t vertex) { *next++ = make(vertex); });
}

// Each step returns false on bad data.
class FaceDecoder {
 public:
  FaceDecoder(const Tess3DData& tess3D, const TessBaseData& base, const TessFaceData& face,
              FaceCorners& out)
      : face_(face),
        out_(out),
        sizes_(face.Sizes()),
        colourBytes_(face.ColourBytes()),
        pointLimit_(base.Coordinates().size() / 3 * 3),
        normalLimit_(tess3D.Normals().size() < 3 ? std::numeric_limits<size_t>::max()
                                                 : tess3D.Normals().size() / 3 * 3),
        textureLimit_(tess3D.TextureCoordinates().size() / 2 * 2) {
    if (face.dataStart < tess3D.Indices().size()) words_ = tess3D.Indices().subspan(face.dataStart);
  }

  bool Decode(const Group& group) {
    uint32_t countWord = 0;
    if (!TakeSize(countWord)) return false;
    const size_t count = countWord & kSizeCountMask;
    const size_t sets =
        group.textureSets == kSetsOfFace ? face_.textureSetCount : group.textureSets;

    if (group.shape == Shape::Triangles && group.normals == Normals::PerVertex) {
      return DecodeRun(group.shape, {.count = 3 * count, .textureSets = sets});
    }
    for (size_t element = 0; element < count; ++element) {
      if (!DecodeElement(group, sets)) return false;
    }
    return true;
  }

 private:
  bool DecodeElement(const Group& group, size_t textureSets) {
    VertexRun run{.count = 3, .sharesNormal = true, .textureSets = textureSets};
    if (group.shape != Shape::Triangles) {
      uint32_t sizeWord = 0;
      if (!TakeSize(sizeWord)) return false;
      // The mark chooses the layout only in an AsMarked group, where an unmarked strip has a
      // normal for each vertex. A PerVertex group disregards it.
      const bool isMarked = (sizeWord & kSizeHasOneNormal) != 0;
      if (group.normals == Normals::PerElement && !isMarked) return false;
      run.count = sizeWord & kSizeCountMask;
      run.sharesNormal = group.normals != Normals::PerVertex && isMarked;
    }
    return DecodeRun(group.shape, run);
  }

  bool DecodeRun(Shape shape, VertexRun run) {
    if (!TakeWords(run)) return false;
    const size_t firstVertex = vertexCount_;
    // Counted before the early return, since a run too short for a triangle still uses up its
    // places among the colours, and later runs must index past them.
    vertexCount_ += run.count;
    if (run.count < 3) return true;
    if (!HasColoursSoFar() || !IsWithinArrays(run)) return false;

    if (run.textureSets == 0) {
      AppendCorners(out_.pairs, shape, run.count, [&](size_t vertex) {
        return FaceCorners::Pair{run.Normal(vertex), run.Point(vertex)};
      });
    } else {
      AppendCorners(out_.triples, shape, run.count, [&](size_t vertex) {
        return FaceCorners::Triple{run.Normal(vertex), run.Texture(vertex), run.Point(vertex)};
      });
    }
    // Within a face, kGroups puts the runs without texture positions first, so the colours of the
    // pairs precede those of the triples, as FaceCorners requires.
    if (face_.colourByteCount != 0) {
      AppendCorners(out_.colours, shape, run.count, [&](size_t vertex) {
        return ReadVertexColour(colourBytes_, firstVertex + vertex, face_.coloursHaveAlpha != 0);
      });
    }
    return true;
  }

  bool TakeSize(uint32_t& word) {
    if (sizes_.empty()) return false;
    word = sizes_.front();
    sizes_ = sizes_.subspan(1);
    return true;
  }

  bool TakeWords(VertexRun& run) {
    if (words_.size() < run.Head()) return false;
    // Dividing keeps a huge count from overflowing the test. With 20 words left, a shared normal
    // and one texture set, (20 - 1) / 2 allows 9 vertices.
    if (run.count > (words_.size() - run.Head()) / run.Stride()) return false;
    run.words = words_.data();
    words_ = words_.subspan(run.Head() + run.count * run.Stride());
    return true;
  }

  bool HasColoursSoFar() const {
    const size_t bytesPerVertex = face_.coloursHaveAlpha != 0 ? 4 : 3;
    return face_.colourByteCount == 0 || vertexCount_ * bytesPerVertex <= colourBytes_.size();
  }

  bool IsWithinArrays(const VertexRun& run) const {
    for (size_t vertex = 0; vertex < run.count; ++vertex) {
      if (run.Point(vertex) >= pointLimit_ || run.Normal(vertex) >= normalLimit_) return false;
      if (run.textureSets != 0 && run.Texture(vertex) >= textureLimit_) return false;
    }
    return true;
  }

  const TessFaceData& face_;
  FaceCorners& out_;
  std::span<const uint32_t> words_;  // What is left of the index array.
  std::span<const uint32_t> sizes_;  // What is left of the size list.
  std::span<const uint8_t> colourBytes_;
  size_t vertexCount_ = 0;  // The vertices taken so far, which is how the colours are counted.
  // The limits are rounded down to whole elements: of 10 coordinates 9 count, so offset 9, whose
  // point would be incomplete, is refused.
  size_t pointLimit_;
  size_t normalLimit_;
  size_t textureLimit_;
};

}  // namespace

uint32_t ReadVertexColour(std::span<const uint8_t> colourBytes, size_t vertex, bool hasAlpha) {
  constexpr uint8_t kOpaque = 255;
  const std::span<const uint8_t> bytes = colourBytes.subspan(vertex * (hasAlpha ? 4 : 3));
  return PackRgba(bytes[0], bytes[1], bytes[2], hasAlpha ? bytes[3] : kOpaque);
}

Status DecodeTessFace(const Tess3DData& tess3D, const TessBaseData& base, uint32_t faceIndex,
                      FaceCorners& out) {
  if (faceIndex >= tess3D.Faces().size()) return Status::Error;
  const TessFaceData& face = tess3D.Faces()[faceIndex];
  // A face without sizes counts as empty even if it flags groups; going on would fail at the first
  // of them.
  if (face.sizeCount == 0) return Status::Ok;

  FaceDecoder decoder(tess3D, base, face, out);
  for (const Group& group : kGroups) {
    if ((face.usedGroups & group.flag) != 0 && !decoder.Decode(group)) return Status::Error;
  }
  return Status::Ok;
}

}  // namespace ZR
