#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "store/tables/entries.h"
#include "zr/store/mesh.h"

// The items of a model's three payload files. The readers tell of a missing, short or unreadable
// item by their result, and reuse the memory of what they are given to fill.

namespace ZR::Store {

class ModelFile;
class ModelImpl;

// One mesh as it is read back. Its indices are as the caller gave them: nobody has checked them.
struct MeshPayload {
  std::vector<Vec3f> points;
  std::vector<Vec3f> normals;
  std::vector<TexCoord> uvs;
  std::vector<uint32_t> values;
  ElementList faceElements;
  ElementList lineElements;
  ElementList pointElements;
  std::vector<uint8_t> faceElementBits;
  std::vector<uint8_t> lineElementBits;
  std::vector<uint8_t> pointElementBits;
  uint32_t flags = 0;
};

// Begins an item of the image file; the bytes follow. An image file has its size as its width, and
// a height of 1.
struct ImageHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  ImageDataFormat format = ImageDataFormat::Rgba;

  uint64_t PixelCount() const { return uint64_t{width} * height; }
  friend bool operator==(const ImageHeader&, const ImageHeader&) = default;
};
static_assert(sizeof(ImageHeader) == 12);

// One image as it is read back: width x height x BytesPerPixel(format) bytes.
struct ImagePayload {
  uint32_t width = 0;
  uint32_t height = 0;
  ImageDataFormat format = ImageDataFormat::Rgba;
  Bytes pixels;
};

// These return the item's offset, and throw as ModelFile::Append does.
uint64_t AppendMeshPayload(ModelFile& file, const MeshRecord& mesh);
uint64_t AppendImagePayload(ModelFile& file, const ImageHeader& header, ByteSpan pixels);

// After a failure the payload holds what was read so far.
bool ReadMeshPayload(ModelImpl& model, const MeshEntry& mesh, MeshPayload& payload);

// A failure leaves no pixels and sends "Failed reading ImageId (<model id> , <key>)".
bool ReadImagePixels(ModelImpl& model, const ImageEntry& image, ImagePayload& payload);

// False too when there is no such item. A failed read leaves no bytes and sends
// "Failed reading KeyedData <key>".
bool ReadKeyedData(ModelImpl& model, DataKey key, Bytes& bytes);

// Fills `group.words`, unless that was done before: the number of stored words, then those words.
// A failure leaves the single word 0 and sends "Failed reading Group (<key>)".
void ReadGroup(ModelImpl& model, GroupEntry& group);

}  // namespace ZR::Store
