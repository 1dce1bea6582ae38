#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

#include "convert/geometry/mesh_builder.h"
#include "standin/standin.h"
#include "store/payload/payloads.h"
#include "support/host/host_test.h"
#include "support/near.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR::Testing {

// An item as a visitor behind the mesh builder finds it when the item is left.
struct SeenItem : BuiltItem {
  Store::MatrixKey matrix;
  Store::MaterialKey faceMaterial;
};

using IndexLists = std::vector<std::vector<uint32_t>>;
IndexLists ListsOf(const Store::ElementList& elements);

inline constexpr Store::Rgba kRed = {1, 0, 0, 1};
inline constexpr Store::Rgba kBlue = {0, 0, 1, 1};
inline constexpr Store::Rgba kUnmapped = {-1, -1, -1, -1};

// Walks a stand-in model through the mesh builder, and reads back what that has stored.
class MeshBuilderTest : public HostTest {
 protected:
  // The items in the order of the walk.
  std::vector<SeenItem> ConvertOccurrences(std::vector<Entity> occurrences);
  std::vector<SeenItem> ConvertPart(Entity part);
  std::vector<SeenItem> ConvertItems(std::vector<Entity> items);

  Store::MeshPayload MeshOf(Store::MeshKey key);
  Store::MeshSelector LevelsOf(Store::MeshKey selector);
  size_t MeshCount();
  Matrix4 MatrixOf(Store::MatrixKey key);
  Store::Rgba ColourOf(Store::MaterialKey key);

  // The colour of each element up to the last that the map names.
  std::vector<Store::Rgba> ColoursOf(Store::MaterialMapKey key);

  MeshBuilderOptions options_;
  bool lendsModel_ = true;  // to the mesh builder
  Box3d modelBox_;
  ExtractorResults extractorResults_;

 private:
  TempFolder folder_;
  Store::Cache cache_ = Store::Cache::Create();
  Store::Model model_ = cache_.CreateModel(folder_ / "model");
};

}  // namespace ZR::Testing
