#pragma once

#include "host/records/record.h"

namespace ZR {

enum class TessellationLevel : uint32_t {
  Low = 1,
  Medium = 2,  // What the walks ask for.
  Custom = 5,  // Set by the three tolerances.
};

// The argument of KVXRiRepresentationItemComputeTessellation.
struct TessellationParameters {
  uint16_t recordSize = sizeof(TessellationParameters);
  TessellationLevel level = TessellationLevel::Medium;
  double chordRatio = 0;
  double angleTolerance = 0;
  double minimumAngle = 0;
  uint8_t useTolerances = 0;
  std::array<uint8_t, 31> reserved{};
};
static_assert(sizeof(TessellationParameters) == 64);
static_assert(offsetof(TessellationParameters, level) == 4);
static_assert(offsetof(TessellationParameters, chordRatio) == 8);
static_assert(offsetof(TessellationParameters, angleTolerance) == 16);
static_assert(offsetof(TessellationParameters, minimumAngle) == 24);
static_assert(offsetof(TessellationParameters, useTolerances) == 32);

// What all three kinds of tessellation have.
struct TessBaseData {
  static constexpr auto kGetter = &HostApiTable::KVXTessBaseGet;

  uint16_t recordSize = sizeof(TessBaseData);
  uint32_t coordinateCount = 0;
  const double* coordinates = nullptr;

  std::span<const double> Coordinates() const { return HostArray(coordinates, coordinateCount); }
};
static_assert(sizeof(TessBaseData) == 16);
static_assert(offsetof(TessBaseData, coordinateCount) == 4);
static_assert(offsetof(TessBaseData, coordinates) == 8);

// Bits of TessFaceData::usedGroups, in the order in which the groups' data follow one another.
namespace TriangleGroup {
inline constexpr uint16_t kTriangles = 0x0002;
inline constexpr uint16_t kFans = 0x0004;
inline constexpr uint16_t kStrips = 0x0008;
inline constexpr uint16_t kOneNormalTriangles = 0x0020;
inline constexpr uint16_t kOneNormalFans = 0x0040;
inline constexpr uint16_t kOneNormalStrips = 0x0080;
inline constexpr uint16_t kTexturedTriangles = 0x0200;
inline constexpr uint16_t kTexturedFans = 0x0400;
inline constexpr uint16_t kTexturedStrips = 0x0800;
inline constexpr uint16_t kTexturedOneNormalTriangles = 0x2000;
inline constexpr uint16_t kTexturedOneNormalFans = 0x4000;
inline constexpr uint16_t kTexturedOneNormalStrips = 0x8000;
}  // namespace TriangleGroup

// The parts of a TessFaceData::sizes word in the groups of one-normal fans and strips.
inline constexpr uint32_t kSizeHasOneNormal = 0x40000000;
inline constexpr uint32_t kSizeCountMask = 0x3FFFFFFF;

// The bits of a TessFaceData::wireSizes word that are no part of the size.
inline constexpr uint32_t kFaceWireFlags = 0x4000 | 0x8000;

// The bits of a polyline's header in Tess3DWireData::words that are no part of its length.
inline constexpr uint32_t kPolylineFlags = 0x10000000 | 0x20000000;

struct TessFaceData {
  uint16_t recordSize = sizeof(TessFaceData);
  uint32_t styleCount = 0;
  const uint32_t* styles = nullptr;
  uint32_t wireStart = 0;  // A position in Tess3DData::wireIndices.
  uint32_t wireCount = 0;
  const uint32_t* wireSizes = nullptr;
  uint16_t usedGroups = 0;
  uint32_t dataStart = 0;  // A position in Tess3DData::indices.
  uint32_t sizeCount = 0;
  const uint32_t* sizes = nullptr;
  uint8_t coloursHaveAlpha = 0;
  uint32_t colourByteCount = 0;
  const uint8_t* colourBytes = nullptr;
  std::array<uint8_t, 4> reserved{};
  uint32_t textureSetCount = 0;

  std::span<const uint32_t> Styles() const { return HostArray(styles, styleCount); }
  std::span<const uint32_t> WireSizes() const { return HostArray(wireSizes, wireCount); }
  std::span<const uint32_t> Sizes() const { return HostArray(sizes, sizeCount); }
  std::span<const uint8_t> ColourBytes() const { return HostArray(colourBytes, colourByteCount); }
};
static_assert(sizeof(TessFaceData) == 80);
static_assert(offsetof(TessFaceData, wireStart) == 16);
static_assert(offsetof(TessFaceData, wireCount) == 20);
static_assert(offsetof(TessFaceData, wireSizes) == 24);
static_assert(offsetof(TessFaceData, usedGroups) == 32);
static_assert(offsetof(TessFaceData, dataStart) == 36);
static_assert(offsetof(TessFaceData, sizeCount) == 40);
static_assert(offsetof(TessFaceData, sizes) == 48);
static_assert(offsetof(TessFaceData, coloursHaveAlpha) == 56);
static_assert(offsetof(TessFaceData, colourByteCount) == 60);
static_assert(offsetof(TessFaceData, colourBytes) == 64);
static_assert(offsetof(TessFaceData, textureSetCount) == 76);

// The indices count doubles, not points: 3 for the second point, 2 for the second texture position.
struct Tess3DData {
  static constexpr auto kGetter = &HostApiTable::KVXTess3DGet;

  uint16_t recordSize = sizeof(Tess3DData);
  std::array<uint8_t, 6> reserved1{};
  uint32_t normalCoordinateCount = 0;
  const double* normals = nullptr;
  uint32_t wireIndexCount = 0;
  const uint32_t* wireIndices = nullptr;
  uint32_t indexCount = 0;
  const uint32_t* indices = nullptr;
  uint32_t faceCount = 0;
  const TessFaceData* faces = nullptr;
  uint32_t textureCoordinateCount = 0;
  const double* textureCoordinates = nullptr;
  std::array<uint8_t, 16> reserved2{};

  std::span<const double> Normals() const { return HostArray(normals, normalCoordinateCount); }
  std::span<const uint32_t> WireIndices() const { return HostArray(wireIndices, wireIndexCount); }
  std::span<const uint32_t> Indices() const { return HostArray(indices, indexCount); }
  std::span<const TessFaceData> Faces() const { return HostArray(faces, faceCount); }
  std::span<const double> TextureCoordinates() const {
    return HostArray(textureCoordinates, textureCoordinateCount);
  }
};
static_assert(sizeof(Tess3DData) == 104);
static_assert(offsetof(Tess3DData, normalCoordinateCount) == 8);
static_assert(offsetof(Tess3DData, normals) == 16);
static_assert(offsetof(Tess3DData, wireIndices) == 32);
static_assert(offsetof(Tess3DData, indices) == 48);
static_assert(offsetof(Tess3DData, faceCount) == 56);
static_assert(offsetof(Tess3DData, faces) == 64);
static_assert(offsetof(Tess3DData, textureCoordinateCount) == 72);
static_assert(offsetof(Tess3DData, textureCoordinates) == 80);

struct Tess3DWireData {
  static constexpr auto kGetter = &HostApiTable::KVXTess3DWireGet;

  uint16_t recordSize = sizeof(Tess3DWireData);
  uint32_t wordCount = 0;
  const uint32_t* words = nullptr;  // For each polyline a header, then its coordinate offsets.
  std::array<uint8_t, 16> reserved{};

  std::span<const uint32_t> Words() const { return HostArray(words, wordCount); }
};
static_assert(sizeof(Tess3DWireData) == 32);
static_assert(offsetof(Tess3DWireData, wordCount) == 4);
static_assert(offsetof(Tess3DWireData, words) == 8);

// The parts of an instruction's header in TessMarkupData::codes. With neither of the two bits the
// instruction is a polyline.
namespace MarkupCode {
inline constexpr uint32_t kMatrixBit = 1U << 27;
inline constexpr uint32_t kExtraDataBit = 1U << 26;
inline constexpr uint32_t kOpShift = 21;
inline constexpr uint32_t kOpMask = 31;
inline constexpr uint32_t kExtraWordsMask = 0xFFFFF;
}  // namespace MarkupCode

// The operations of extra-data instructions.
enum class MarkupOp : uint32_t {
  Fill = 0,
  Triangles = 2,
  FaceView = 6,
  FrameDraw = 7,
  FixedSize = 8,
  Symbol = 9,
  Cylinder = 10,
  Colour = 11,
  LineStipple = 12,
  Font = 13,
  Text = 14,
  Points = 15,
  Polygon = 16,
  LineWidth = 17,
};

// The bit of TessMarkupData::behaviour that keeps a placed block at its size in the model.
inline constexpr uint8_t kMarkupUnscaled = 0x8;

struct TessMarkupData {
  static constexpr auto kGetter = &HostApiTable::KVXTessMarkupGet;

  uint16_t recordSize = sizeof(TessMarkupData);
  uint32_t codeCount = 0;
  const uint32_t* codes = nullptr;
  uint32_t textCount = 0;
  const char* const* texts = nullptr;
  std::array<uint8_t, 8> reserved{};
  uint8_t behaviour = 0;

  std::span<const uint32_t> Codes() const { return HostArray(codes, codeCount); }
  std::span<const char* const> Texts() const { return HostArray(texts, textCount); }
};
static_assert(sizeof(TessMarkupData) == 48);
static_assert(offsetof(TessMarkupData, codeCount) == 4);
static_assert(offsetof(TessMarkupData, codes) == 8);
static_assert(offsetof(TessMarkupData, textCount) == 16);
static_assert(offsetof(TessMarkupData, texts) == 24);
static_assert(offsetof(TessMarkupData, behaviour) == 40);

struct FontKeyData {
  uint16_t recordSize = sizeof(FontKeyData);
  uint32_t family = 0;
  uint32_t style = 0;
  uint32_t height = 0;
  std::array<uint8_t, 4> reserved{};
};
static_assert(sizeof(FontKeyData) == 20);

// The outlines of a text: HostRecord<TextTessellation>(&font, text). The set holds a set for each
// character, which holds an item for each outline.
struct TextTessellation {
  static Status Get(const FontKeyData* font, TextTessellation* out, const char* text = nullptr) {
    return Host().KVXGlobalFontTextTessellationGet(font, text, &out->set, &out->characterCount);
  }

  Entity set;
  uint64_t characterCount = 0;
};

}  // namespace ZR
