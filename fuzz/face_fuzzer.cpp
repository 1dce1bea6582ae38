// The triangles and the wires of one face, and its wire indices as a wire tessellation. Callers use
// what the decoders give without a further check, so every offset must lie within its array.

#include "fuzz/inputs.h"
#include "fuzz/sections.h"
#include "fuzz/target.h"
#include "traversal/decoders/face_decoder.h"
#include "traversal/decoders/wire_decoder.h"

namespace ZR::Fuzz {
namespace {

uint32_t CountOf(const auto& array) { return static_cast<uint32_t>(array.size()); }

// Both divisions round down, so coordinates left over after the last whole point don't count. Of 7
// coordinates, offsets 0 to 5 pass, and 6 fails because 6 / 3 is not below 2.
void RequirePoint(const TessBaseData& base, uint32_t offset) {
  Require(offset / 3 < base.coordinateCount / 3, "an offset names a point");
}

void DecodeTriangles(const Tess3DData& tess, const TessBaseData& base) {
  FaceCorners corners;
  DecodeTessFace(tess, base, 0, corners);

  // Generic because pairs and triples are separate types that share the point and normal members.
  const auto requireCorner = [&](const auto& corner) {
    RequirePoint(base, corner.point);
    const uint32_t normalCount = tess.normalCoordinateCount / 3;
    // Without one whole normal there is nothing to name, and any normal offset is accepted.
    Require(normalCount == 0 || corner.normal / 3 < normalCount, "an offset names a normal");
  };
  for (const FaceCorners::Pair& corner : corners.pairs) requireCorner(corner);
  for (const FaceCorners::Triple& corner : corners.triples) {
    requireCorner(corner);
    // Texture offsets have no such exemption: a triple with no whole texture position to name is a
    // failure.
    Require(corner.texture / 2 < tess.textureCoordinateCount / 2, "an offset names a position");
  }
  // Each list must hold whole triangles by itself. Lists of 4 and 2 corners make 6 together, yet
  // fail.
  Require(corners.pairs.size() % 3 == 0 && corners.triples.size() % 3 == 0, "triangles are whole");
  Require(corners.colours.empty() ||
              corners.colours.size() == corners.pairs.size() + corners.triples.size(),
          "every corner has a colour, or none has");
}

// Checks the wire indices twice, first through the face's wire sizes and then as a plain list of
// polylines.
void DecodeWires(const Tess3DData& tess, const TessBaseData& base) {
  FaceWireReader wires(tess, base, tess.Faces().front());
  // Runs one past the last wire on purpose, so that Read also meets an index out of range. The
  // span is new and empty in each round, so a Read that sets nothing leaves nothing to check.
  for (uint32_t wire = 0; wire <= wires.Count(); ++wire) {
    std::span<const uint32_t> offsets;
    wires.Read(wire, offsets);
    for (const uint32_t offset : offsets) RequirePoint(base, offset);
  }

  Polylines polylines;
  ReadPolylines({.wordCount = tess.wireIndexCount, .words = tess.wireIndices}, base, polylines);
  for (size_t i = 0; i < polylines.size(); ++i) {
    // Polylines hold point indices, not coordinate offsets, hence the factor: point 2 becomes
    // offset 6.
    for (const uint32_t point : polylines[i]) RequirePoint(base, 3 * point);
  }
}

}  // namespace

// Takes the sections in the order in which FaceSeed joins them. A change to one must be made in
// the other, or the seeds lose their meaning.
void TestOneInput(ByteSpan input) {
  Sections sections(input);
  const auto settings = sections.NextValue<FaceSettings>();
  const auto sizes = sections.NextArray<uint32_t>();
  const auto indices = sections.NextArray<uint32_t>();
  const auto colours = sections.NextArray<uint8_t>();
  const auto wireSizes = sections.NextArray<uint32_t>();
  const auto wireIndices = sections.NextArray<uint32_t>();
  // Only the counts come from the input, and the values are all zero. Each count is a byte, so an
  // array has at most 255 numbers.
  const std::vector<double> coordinates(settings.coordinateCount);
  const std::vector<double> normals(settings.normalCoordinateCount);
  const std::vector<double> textureCoordinates(settings.textureCoordinateCount);

  // Counts of arrays that the input supplies are taken from the arrays themselves and so are true.
  // The starts, the groups and the number of texture sets are passed on as they came, and may
  // point past the data.
  const TessFaceData face{.wireStart = settings.wireStart,
                          .wireCount = CountOf(wireSizes),
                          .wireSizes = wireSizes.data(),
                          .usedGroups = settings.usedGroups,
                          .dataStart = settings.dataStart,
                          .sizeCount = CountOf(sizes),
                          .sizes = sizes.data(),
                          .coloursHaveAlpha = settings.coloursHaveAlpha,
                          .colourByteCount = CountOf(colours),
                          .colourBytes = colours.data(),
                          .textureSetCount = settings.textureSetCount};
  // Holds bare pointers to the face and the vectors above, which therefore have to stay alive and
  // unresized until both decoders are done.
  const Tess3DData tess{.normalCoordinateCount = CountOf(normals),
                        .normals = normals.data(),
                        .wireIndexCount = CountOf(wireIndices),
                        .wireIndices = wireIndices.data(),
                        .indexCount = CountOf(indices),
                        .indices = indices.data(),
                        .faceCount = 1,
                        .faces = &face,
                        .textureCoordinateCount = CountOf(textureCoordinates),
                        .textureCoordinates = textureCoordinates.data()};
  const TessBaseData base{.coordinateCount = CountOf(coordinates),
                          .coordinates = coordinates.data()};
  DecodeTriangles(tess, base);
  DecodeWires(tess, base);
}

}  // namespace ZR::Fuzz
