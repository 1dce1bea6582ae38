/*
 * Answers requests for images with previews, full images or aliases. RequestImage marks the key
 * through TakeImageRequest, follows a duplicate to its original and passes the image to
 * StreamPreparedImage, which checks that some level is usable. StreamImage then picks one level
 * and copies its blob, or builds a record from the image file. The sent flags of an image and the
 * count imagesWaiting_ have to change together.
 */
#include <algorithm>

#include "base/report.h"
#include "store/payload/payloads.h"
#include "stream/emit/entity_emitter.h"
#include "stream/prepare/image_blob.h"

namespace ZR::Store {
namespace {

const ImageBlobEntry* FindLevel(const ImageEntry& image, bool preview) {
  const auto level = std::ranges::find_if(image.levels, [=](const ImageBlobEntry& entry) {
    if (preview) return entry.kind == ImageBlobKind::Preview;
    return entry.kind == ImageBlobKind::Full || entry.kind == ImageBlobKind::Payload;
  });
  return level != image.levels.end() ? &*level : nullptr;
}

}  // namespace

// The image, unless it was asked for before or is not in the model.
const ImageEntry* EntityEmitter::TakeImageRequest(StreamedModel& model, ImageKey key) {
  // The key is marked before the lookup, so an unknown image is looked up and reported on its
  // first request only.
  if (!model.sent.requestedImages.Insert(key.id)) return nullptr;
  ++counts_.knownImages;
  const ImageEntry* image = model.Tables().images.Find(key);
  if (image == nullptr) {
    Report(model.Impl().Sink(), "Request for unknown ImageID ({},{})", model.streamIndex, key.id);
    EmitMissing(model.streamIndex, key.id, EntityKindCode::Image);
  }
  return image;
}

void EntityEmitter::RequestImage(StreamedModel& model, ImageKey key) {
  const ImageEntry* image = TakeImageRequest(model, key);
  if (image == nullptr) return;
  if (!image->IsDuplicate()) {
    StreamPreparedImage(model, *image);
    return;
  }
  // With image 7 a duplicate of 3, a request for 7 sends 3 and then the alias from 7 to 3. If 3
  // was asked for before, only the alias goes out. One step is followed, not a chain.
  if (const ImageEntry* original = TakeImageRequest(model, image->duplicateOf)) {
    StreamPreparedImage(model, *original);
  }
  RecordsOf(model).Append(ImageAliasRecord{.key = key, .original = image->duplicateOf});
}

void EntityEmitter::StreamPreparedImage(StreamedModel& model, const ImageEntry& image) {
  if (std::ranges::any_of(image.levels, &ImageBlobEntry::IsUsable)) {
    StreamImage(model, image, /*preview=*/true);
    return;
  }
  Report(model.Impl().Sink(), "Request for unknown ImageID ({} , {})", model.streamIndex,
         image.key.id);
  EmitMissing(model.streamIndex, image.key.id, EntityKindCode::Image | EntityKindCode::NoData);
}

void EntityEmitter::StreamImage(StreamedModel& model, const ImageEntry& image, bool preview) {
  ImageStreamState& state = model.sent.images[image.key];
  const ImageBlobEntry* level = nullptr;
  if (preview) {
    if (state.previewSent) return;
    state.previewSent = true;
    // Added after previewSent is set. When no preview level is found, the code below falls through
    // to the full image and takes this count back.
    imagesWaiting_ += state.IsWaiting();
    level = FindLevel(image, /*preview=*/true);
  }
  if (level == nullptr) {
    if (state.fullSent) return;
    // Subtracted while fullSent is still false. After the flag is set, the state would no longer
    // count as waiting, and imagesWaiting_ would stay too high.
    imagesWaiting_ -= state.IsWaiting();
    state.fullSent = true;
    level = FindLevel(image, /*preview=*/false);
  }

  ++counts_.images;
  if (level == nullptr) {
    EmitMissing(model.streamIndex, image.key.id, EntityKindCode::Image | EntityKindCode::NoData);
    return;
  }
  // Stays true for a blob level whose size is 0 or kNoSize: nothing is appended then, and no
  // notice is sent.
  bool read = true;
  if (level->kind == ImageBlobKind::Payload) {
    read = AppendImagePayload(model, image, level->format);
  } else if (level->size != 0 && level->size != kNoSize) {
    read = output_.AppendBlob(model.streamIndex, model.Impl().Files().streamImageReader,
                              level->offset, level->size);
  }
  if (!read) EmitUnreadable(model, image.key.id, EntityKindCode::Image);
  model.CloseFiles();
}

// An image file that needed no change has no blob: it is sent as it was inserted.
bool EntityEmitter::AppendImagePayload(StreamedModel& model, const ImageEntry& image,
                                       ImageDataFormat format) {
  ModelFile& file = model.Impl().Files().images;
  ImageHeader header;
  // The read has to come first, since PixelCount() works on the header it fills. The limit
  // protects the cast below: 4294967296 would become 0.
  if (!file.ReadAt(image.payloadOffset, {reinterpret_cast<uint8_t*>(&header), sizeof(header)}) ||
      header.PixelCount() > UINT32_MAX) {
    return false;
  }
  const auto size = static_cast<uint32_t>(header.PixelCount());
  const ImageBlobHeader record{.key = image.key,
                               .dataFormat = header.format,
                               .imageFormat = static_cast<uint32_t>(format),
                               .width = header.width,
                               .height = header.height,
                               .byteCount = size};
  return AppendWithPayload(RecordsOf(model), BytesOf(record), file,
                           image.payloadOffset + sizeof(header), size);
}

}  // namespace ZR::Store
