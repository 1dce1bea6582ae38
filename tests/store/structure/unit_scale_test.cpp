/*
 * Checks how a model's unit scale is found in its raw structure data. Each case writes two byte
 * strings into a new model, one as the structure header and one as the node it may point to, and
 * compares the scale with the expected number.
 */
#include <gtest/gtest.h>

#include "support/packed.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR::Store {
namespace {

using Testing::Packed;

void Replace(Model& model, DataKey key, const Bytes& bytes) {
  model.ReplaceKeyedData(key, static_cast<uint32_t>(bytes.size()), bytes.data());
}

Bytes HeaderOfRoot(int key) { return Packed(0x800000, 0, key, uint8_t{0}); }

TEST(UnitScale, IsThatOfTheRootNodeOrElseZeroAndIsReadOnce) {
  const Bytes root = Packed(0x4002, "root", 2.54);
  const struct {
    const char* name;
    Bytes first;
    Bytes second;
    double scale;
  } cases[] = {
      {"header and root", HeaderOfRoot(2), root, 2.54},
      {"root with a matrix of doubles", Packed(0x40800000, 3, 0x40, 2, Bytes(2), 0),
       Packed(0x4008, Bytes(96), 2.54), 2.54},
      {"no header", root, {}, 2.54},
      {"no tree", {}, {}, 0},
      {"root missing", HeaderOfRoot(3), root, 0},
      {"root without scale", HeaderOfRoot(2), Packed(0x2, "root"), 0},
      {"root cut short", HeaderOfRoot(2), Packed(0x4002, 'r'), 0},
  };
  const Testing::TempFolder folder;
  Cache cache = Cache::Create();
  for (const auto& one : cases) {
    Model model = cache.CreateModel(folder / one.name);
    Replace(model, kModelStructureData, one.first);
    // The new item gets the key that HeaderOfRoot(2) points to, so HeaderOfRoot(3) points to
    // nothing.
    Replace(model, model.InsertKeyedData(0, nullptr, 0), one.second);
    EXPECT_EQ(model.GetUnitScale(), one.scale) << one.name;

    // As in the "no header" case, a node in this place would give its own scale, so a second read
    // would return 7.
    Replace(model, kModelStructureData, Packed(0x4000, 7.0));
    EXPECT_EQ(model.GetUnitScale(), one.scale) << one.name;
  }
}

}  // namespace
}  // namespace ZR::Store
