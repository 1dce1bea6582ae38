#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zr/base/vec3.h"
#include "zr/store/keys.h"
#include "zr/store/material.h"
#include "zr/store/mesh.h"
#include "zr/store/scene.h"

namespace ZR::Store {

class ModelImpl;

// A shared handle of one model: meshes, materials, their instances, views and keyed data, kept in
// a model directory. Handles come from a `Cache`. When the last of the callers' handles goes, the
// model closes, and writes its digest if it has changed; a failure then goes to the cache's sink.
//
// A model is used by one thread at a time. Arrays are only read during the call that takes them.
//
// Failures are thrown as `Exception`. Besides those that each operation names:
//   "Used an invalid Model"                    the handle is empty
//   "Attempted to modify a read only model."   something would change in a read-only model
//   "Used an invalid MeshKey" and the like     a key names nothing in this model
//   "Unable to open file: ", "Unable to write data: "   with the path of one of the model's files
// An operation that refuses its arguments leaves the model as it was. Payload bytes are written in
// batches, so a write failure may be thrown by a later call than the one that brought the bytes.
class Model {
 public:
  Model() = default;
  explicit Model(std::shared_ptr<ModelImpl> impl) noexcept : impl_(std::move(impl)) {}
  Model(const Model&) = default;
  Model(Model&&) noexcept = default;
  Model& operator=(Model other) noexcept;
  ~Model();

  explicit operator bool() const { return impl_ != nullptr; }
  friend bool operator==(const Model&, const Model&) = default;

  // The last element of the model's directory, and the directory. Both are UTF-8.
  const std::string& GetName() const;
  std::string GetDirectory() const;

  // The unit scale of the root of the model-structure tree, or 0 when there is none to read. It is
  // read once: a later change of the tree does not show.
  double GetUnitScale() const;

  // Places another model, or this one, inside this model. The matrix key is not checked.
  IncludeKey IncludeModel(const Model& other, MatrixKey placement = kIdentityMatrix);

  // --- Meshes ---

  // Always gives a new key, but a mesh that is an earlier one under a transform shares its payload.
  // Throws "More element bits provided than elements." and "NAN or INF in mesh point: <index>".
  MeshKey InsertMesh(const MeshRecord& mesh);

  // Gives a mesh new content, or turns a selector into a mesh. Throws as `InsertMesh` does.
  void ReplaceMesh(MeshKey key, const MeshRecord& mesh);

  // A selector stands for one of its meshes, chosen by the mesh level of a stream. Throws
  // "MeshKeys must contain at least one valid MeshKey." and
  // "MeshKeys for a mesh selector may only contain regular meshes.".
  MeshKey InsertMeshSelector(std::span<const MeshKey> meshes);

  // --- Placement ---

  // The matrix key is not checked. Throws "More than one ScreenSpace modifier specified.".
  InstanceKey InsertInstance(const InstanceRecord& instance);

  MatrixKey InsertMatrix(const Matrix3x4& matrix);
  MatrixKey InsertMatrixFromFloats(const std::array<float, 12>& matrix);

  void SetView(const ViewCamera& camera, ViewKey view = kDefaultView);

  // --- Materials ---

  MaterialKey InsertColourMaterial(const Rgba& colour);

  // Colours that agree in their 8-bit values share the material of the first of them.
  MaterialKey FindOrInsertColourMaterial(const Rgba& colour);

  // Checks the environment images, the diffuse slots and the line pattern. Throws
  // "Invalid diffuse texture count." and "Invalid environment image count.".
  MaterialKey InsertTexturedMaterial(const TexturedMaterial& material);

  // Checks the six main slots. Equal materials share one key.
  MaterialKey InsertFullMaterial(const FullMaterial& material);

  // Throws "Used an invalid Line Pattern with no value".
  LinePatternKey InsertLinePattern(const LinePattern& pattern);

  MaterialMapKey InsertMaterialMap(std::span<const MaterialRun> runs);
  void ReplaceMaterialMap(MaterialMapKey key, std::span<const MaterialRun> runs);

  // --- Clipping ---

  // Takes the number of points in each loop and the points of them all. Throws
  // "Fewer points provided than the loops count.".
  PolyPolygonKey InsertPolyPolygon(std::span<const uint32_t> loopSizes,
                                   std::span<const Vec3f> points);

  // The same, but equal poly-polygons share one key.
  PolyPolygonKey FindOrInsertPolyPolygon(std::span<const uint32_t> loopSizes,
                                         std::span<const Vec3f> points);

  // The items' matrix keys are not checked.
  ClipRegionKey InsertClipRegion(std::span<const ClipItem> items);

  // --- Images ---
  // Each insert gives a new key, but equal images share their payload. Throws
  // "Image validation failed: <reason>" for too few pixels or a file that is no image.

  ImageKey InsertGreyImage(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
  ImageKey InsertGreyAlphaImage(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
  ImageKey InsertRgbImage(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
  ImageKey InsertRgbaImage(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

  // Also throws "Invalid ImageFormat.".
  ImageKey InsertEncodedImage(std::span<const uint8_t> file, ImageFormat format);

  // --- Keyed data ---
  // Opaque bytes. An item without any has size 0 and a null pointer; one without the other throws
  // "Keyed data invalid: byte_data ptr".

  DataKey InsertKeyedData(uint32_t size, const void* bytes, uint32_t priority);

  // The item keeps its priority.
  void ReplaceKeyedData(DataKey key, uint32_t size, const void* bytes);

  // --- Output ---

  // Optimises the images, packs the meshes into stream blobs, builds the bounding tree and writes
  // the digest. The mode picks how hard blobs are compressed: 0 fast, 1 default, 2 strongest.
  void PrepareStream(uint32_t mode);

  // Writes the model's whole stream to one file and returns the file's absolute path. Paths are
  // UTF-8; an empty one means "<name>.zrs" in the model directory.
  std::string GenerateZrs(std::string_view path = {});

  // Packs the model's files into a bundle and returns its absolute path; an empty path means
  // "<name>.zrz" in the model directory. `withStreamFiles` prepares the model first. An indexed
  // bundle is read in place, the other layout is compressed and has to be unpacked. Throws
  // "Failed to generate .zrz file: <path>".
  std::string GenerateZrz(std::string_view path, bool withStreamFiles, bool withMeshPayload,
                          bool indexedLayout);

  // How often preparation or a stream has left out data that this model's files should hold but
  // that could not be read. Their output is whole only while this is 0.
  uint64_t GetUnreadableDataCount() const;

  // The model behind the handle, for the library's own use.
  ModelImpl& Impl() const;

 private:
  // The same, once it is known not to be read-only.
  ModelImpl& Writable();

  std::shared_ptr<ModelImpl> impl_;
};

}  // namespace ZR::Store
