#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/stream_records.h"

// What StreamReader decodes a stream into. Keys are plain numbers here.

namespace ZR::Testing::Streamed {

constexpr uint32_t kRootModel = 0xFFFFFFFE;
constexpr uint32_t kFirstAttachedModel = 0xFFFFFFFD;

// Indices into everything that exists once per kind of element.
constexpr size_t kFaces = 0;
constexpr size_t kLines = 1;
constexpr size_t kPoints = 2;
using KeyPerKind = std::array<uint32_t, 3>;

using Float3 = std::array<float, 3>;
using Point = std::array<double, 3>;
using Colour = std::array<float, 4>;

// Three axis columns, then the translation.
using Matrix = std::array<double, 12>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

Point Apply(const Matrix& matrix, const Point& point);
// Applies `first`, then `second`.
Matrix Compose(const Matrix& first, const Matrix& second);

struct Bounds {
  Float3 min{};
  Float3 max{};
  bool operator==(const Bounds&) const = default;
};

// An attribute that the mesh does not carry at all is zero here.
struct Vertex {
  Float3 position{};
  Float3 normal{};
  std::array<float, 2> uv{};
  uint32_t value = 0;
  bool operator==(const Vertex&) const = default;
};

struct Element {
  // A range of the indices of the element's kind.
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t bits = 0;
  bool operator==(const Element&) const = default;
};

// The geometry of a 'Q' record, or of an 'R' record and its 'r' chunks, whose indices just count
// up.
struct Geometry {
  uint32_t flags = 0;
  bool indexed = true;
  std::vector<Vertex> vertices;
  // Triples, pairs and single indices.
  std::array<std::vector<uint32_t>, 3> indices;
  std::array<std::vector<Element>, 3> elements;

  bool HasNormals() const;
  bool HasUvs() const;
  bool HasValues() const;
  bool HasTransparency() const;
  // False while 'r' chunks are still to come.
  bool IsComplete() const;
};

struct Mesh {
  // For a derived mesh: the mesh whose geometry it uses, under `matrix`. Otherwise 0.
  uint32_t base = 0;
  uint32_t matrix = 0;
  KeyPerKind materials{};
  KeyPerKind materialMaps{};
  Bounds box;
  uint32_t derivedCount = 0;
  // Absent before it arrives, after it was ejected, and for a derived mesh.
  std::optional<Geometry> geometry;
  uint32_t ejections = 0;
};

struct Selector {
  std::vector<uint32_t> meshes;
  uint32_t chosen = 0;
};

struct TextureSlot {
  uint32_t image = 0;
  uint32_t matrix = 0;
  uint32_t flags = 0;
  bool operator==(const TextureSlot&) const = default;
};

struct TexturedMaterial {
  std::array<Colour, 4> colours{};
  Float3 scalars{};
  uint32_t linePattern = kAbsent;
  std::vector<uint32_t> environmentImages;
  // The diffuse textures come first.
  std::array<std::vector<TextureSlot>, 4> textures;
};

// Laid out as in the record.
struct FullMaterial {
  std::array<TextureSlot, 6> textures;
  std::array<uint32_t, 3> channels;
  Colour baseColour;
  Colour emissive;
  float normalTextureFactor;
  float metallicFactor;
  float roughnessFactor;
  float occlusionTextureFactor;
  float alphaCutOff;
  uint32_t alphaMode;
  uint32_t hasClearcoat;
  float clearcoatFactor;
  float clearcoatRoughnessFactor;
  std::array<TextureSlot, 3> clearcoatTextures;
  uint32_t hasSpecular;
  float specularFactor;
  Colour specularColorFactor;
  std::array<TextureSlot, 2> specularTextures;
  uint32_t hasSpecularGlossiness;
  float glossinessFactor;
  Colour diffuseFactor;
  Colour specularGlossinessFactor;
  std::array<TextureSlot, 2> specularGlossinessTextures;
};
static_assert(sizeof(FullMaterial) == 300);

using Material = std::variant<Colour, TexturedMaterial, FullMaterial>;

struct MaterialRun {
  uint32_t firstElement = 0;
  uint32_t elementCount = 0;
  uint32_t material = 0;
  bool operator==(const MaterialRun&) const = default;
};

// Holds runs or one key per element, never both.
struct MaterialMap {
  std::vector<MaterialRun> runs;
  std::vector<uint32_t> keys;
};

struct LinePattern {
  double length = 0;
  std::vector<uint8_t> units;
};

// One 'E' record. For an encoded file, `width` is its byte count and `height` is 1.
struct ImageData {
  uint32_t dataFormat = 0;
  uint32_t pixelFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bytes;
};

struct Image {
  std::optional<ImageData> preview;
  std::optional<ImageData> full;
  // The image whose data this one shares, or 0.
  uint32_t aliasOf = 0;
};

// The loops of a poly-polygon.
using PolyPolygon = std::vector<std::vector<Float3>>;

struct ClipItem {
  std::vector<uint32_t> polyPolygons;
  uint32_t matrix = 0;
  uint32_t flags = 0;
};

// Laid out as in the record.
struct Camera {
  uint32_t projection;
  uint32_t reserved;
  Point position;
  Point target;
  Point up;
  double width;
  double height;
};

struct ViewExtras {
  Float3 values{};
  std::vector<uint32_t> images;
};

struct View {
  std::optional<Camera> camera;
  std::optional<ViewExtras> extras;
};

// What an instance and an override have in common, laid out as in their records.
struct Appearance {
  KeyPerKind materials{};
  KeyPerKind materialMaps{};
  uint32_t clipRegion = 0;
  uint32_t flags = 0;
  uint32_t modifiers = 0;
};

struct Instance : Appearance {
  uint32_t includeKey = 0;
  uint64_t nodePath = 0;
  uint32_t mesh = 0;
  uint32_t matrix = 0;
};

struct InstanceAttribute {
  uint64_t data64 = 0;
  uint32_t data32 = 0;
  float real = 0;
  uint32_t kind = 0;
};

struct TreeNode {
  uint32_t instanceCount = 0;
  uint32_t weight = 0;
  uint32_t childCount = 0;
  uint64_t path = 0;
  Bounds box;
};

// Everything that the stream has delivered of one model, by key.
struct ModelContent {
  std::map<uint32_t, Mesh> meshes;
  std::map<uint32_t, Selector> selectors;
  std::map<uint32_t, Matrix> matrices;
  std::map<uint32_t, Material> materials;
  std::map<uint32_t, MaterialMap> materialMaps;
  std::map<uint32_t, LinePattern> linePatterns;
  std::map<uint32_t, Image> images;
  std::map<uint32_t, PolyPolygon> polyPolygons;
  std::map<uint32_t, std::vector<ClipItem>> clipRegions;
  std::map<uint32_t, View> views;
  std::map<uint32_t, Instance> instances;
  std::map<uint32_t, InstanceAttribute> instanceAttributes;
  std::map<uint32_t, std::vector<uint8_t>> keyedData;
  std::map<uint32_t, std::vector<uint32_t>> groups;
  // By node path.
  std::map<uint64_t, TreeNode> tree;
  // Keys in the order of their arrival.
  std::vector<uint32_t> instanceOrder;
  std::vector<uint32_t> keyedDataOrder;
};

// An 'i' or 'x' record. Only the latter has an attach key and a hidden flag.
struct Placement {
  uint32_t includeKey = 0;
  uint32_t model = 0;
  Matrix matrix = kIdentity;
  uint32_t attachKey = 0;
  bool hidden = false;
};

// An 'm' or '0' record.
struct EntityNotice {
  uint32_t model = 0;
  uint32_t id = 0;
  uint32_t kindCode = 0;
  bool operator==(const EntityNotice&) const = default;
};

struct SceneBounds {
  Bounds box;
  uint32_t sizeKiB = 0;
};

// One instance under one placement of its model, in the space of the stream.
struct PlacedInstance {
  uint32_t model = 0;
  uint32_t includeKey = 0;
  uint32_t key = 0;
  Instance instance;
  // From the geometry's own space: the matrices of a derived mesh, the instance and the placement.
  Matrix matrix = kIdentity;
  // Null, and the lists below empty, while the geometry has not arrived whole. It points into the
  // reader and lasts until the reader is fed again.
  const Geometry* geometry = nullptr;
  std::vector<std::array<Point, 3>> triangles;
  std::vector<std::array<Point, 2>> lines;
  std::vector<Point> points;
};

}  // namespace ZR::Testing::Streamed
