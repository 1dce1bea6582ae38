/*
 * Pins the exact hashes of keys and what a KeyTable promises: iteration in order of insertion,
 * entries that stay in place while it grows, and no reuse of keys.
 */
#include <gmock/gmock.h>

#include "store/tables/key_table.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

TEST(IdHashTest, IsNotCutTo32Bits) {
  EXPECT_EQ(IdHash{}(0), 0x50C009496A);
  EXPECT_EQ(IdHash{}(MeshKey{1}), 0x5927202C9D);
  EXPECT_EQ(IdPairHash{}(std::pair(0u, MeshKey{1})), 0x50C009496A ^ 0x5927202C9D);
}

TEST(KeyTableTest, KeepsOrderAndAddressesWhileItGrows) {
  KeyTable<ImageKey, uint32_t, 1> table;
  const uint32_t* first = &table.Load({5000}, 0);
  // The keys run down from 4999 to 1, so iterating by key would give the values in reverse.
  for (uint32_t i = 1; i < 5000; ++i) table.Load({5000 - i}, i);

  EXPECT_EQ(table.Find({5000}), first);
  uint32_t expected = 0;
  for (auto [key, value] : table) ASSERT_EQ(value, expected++);
  // Add() continues from the highest key loaded, not from the latest, which is 1.
  EXPECT_EQ(table.Add(0).id, 5001);
}

TEST(KeyTableTest, NeverWrapsAroundToAKeyInUse) {
  KeyTable<ImageKey, int, 1> table;
  table.Load({0xFFFFFFFF}, 0);
  EXPECT_EQ(Testing::ThrownText([&] { table.Add(0); }), "The model has run out of keys.");
}

}  // namespace
}  // namespace ZR::Store
