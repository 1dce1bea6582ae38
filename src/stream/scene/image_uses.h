#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "zr/store/keys.h"

namespace ZR::Store {

struct InstanceOverride;
struct InstanceStreamEntry;
struct StreamedModel;

// Lists entries of one model with the images that they show, so that an image can be ranked by its
// most prominent user.
class ImageUseRecorder {
 public:
  explicit ImageUseRecorder(StreamedModel& model) : model_(model) {}

  // Once for each entry. `instanceOverride` may be null.
  void RecordInstanceImages(const InstanceStreamEntry& entry,
                            const InstanceOverride* instanceOverride);

 private:
  void RecordImages(const InstanceStreamEntry& entry, std::span<const MaterialKey> materials,
                    std::span<const MaterialMapKey> maps);
  void RecordImageUse(const InstanceStreamEntry& entry, ImageKey key);
  const std::vector<ImageKey>& ImagesOfMap(MaterialMapKey key);

  StreamedModel& model_;
  // A map may have thousands of runs, and as many instances.
  std::unordered_map<MaterialMapKey, std::vector<ImageKey>, IdHash> imagesOfMap_;
};

}  // namespace ZR::Store
