/*
 * Looks up a new image by a 64-bit digest of its header and pixels, then compares the bytes, and
 * lists images in the same index once they are stored.
 */
#include "store/sharing/image_sharing.h"

#include <algorithm>

#include "store/model_impl.h"
#include "store/sharing/content_hash.h"

namespace ZR::Store {

ImageSharing::ImageSharing(ModelImpl& model) : model_(model) {
  for (auto [key, image] : model.Tables().images) {
    if (!image.IsDuplicate() && key != kNoImage) Record(image);
  }
}

void ImageSharing::FindDuplicateImage(const ImageHeader& header, ByteSpan pixels,
                                      ImageEntry& entry) {
  ContentHash64 hash;
  hash.Feed(BytesOf(header));
  hash.Feed(pixels);
  const uint64_t digest = hash.Digest();

  ImagePayload stored;
  // The digest only picks candidates, so header and pixels are still compared. One buffer is
  // refilled for each of them.
  for (const ImageKey key : byDigest_[digest]) {
    const ImageEntry& candidate = *model_.Tables().images.Find(key);
    if (candidate.format == header.format && ReadImagePixels(model_, candidate, stored) &&
        ImageHeader{stored.width, stored.height, stored.format} == header &&
        std::ranges::equal(stored.pixels, pixels)) {
      entry.duplicateOf = key;
      return;
    }
  }
  entry.digest = digest;
}

void ImageSharing::Record(const ImageEntry& entry) {
  if (entry.IsDuplicate()) {
    ++duplicatesFound_;
  } else if (entry.digest != 0) {
    // A digest of 0 stands for none, so such an image is not listed.
    byDigest_[entry.digest].push_back(entry.key);
  }
}

}  // namespace ZR::Store
