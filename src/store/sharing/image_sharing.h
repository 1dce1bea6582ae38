#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "store/payload/payloads.h"

namespace ZR::Store {

// Finds the stored image that has the same bytes as a new one.
class ImageSharing {
 public:
  // Indexes the images that the model has.
  explicit ImageSharing(ModelImpl& model);

  // Makes the new image's entry a duplicate of an earlier image, or else gives it its digest.
  void FindDuplicateImage(const ImageHeader& header, ByteSpan pixels, ImageEntry& entry);

  // Takes note of an entry that is in the model now.
  void Record(const ImageEntry& entry);

  uint32_t DuplicatesFound() const { return duplicatesFound_; }

 private:
  ModelImpl& model_;
  std::unordered_map<uint64_t, std::vector<ImageKey>> byDigest_;
  uint32_t duplicatesFound_ = 0;
};

}  // namespace ZR::Store
