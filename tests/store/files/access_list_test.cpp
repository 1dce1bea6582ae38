/*
 * Checks how the owning group's rights are read from an encoded access control list and reduced in
 * place. Rights are the usual bits: 4 to read, 2 to write, 1 to execute.
 */
#include "store/files/access_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/access_lists.h"

namespace ZR::Store {
namespace {

using Testing::AclEntry;
using Testing::EncodedAcl;

// The named user and the named group share id 1000 and have rights of their own, so an entry
// picked by anything but its tag gives a wrong result.
AccessList WithOwningGroup(uint16_t rights) {
  return {EncodedAcl({{AccessTag::Owner, 6},
                      {AccessTag::User, 6, 1000},
                      {AccessTag::OwningGroup, rights},
                      {AccessTag::Group, 7, 1000},
                      {AccessTag::Mask, 6},
                      {AccessTag::Others, 0}})};
}

// Lists that are not in the system's encoding.
std::vector<AccessList> Unreadable() {
  AccessList otherVersion = WithOwningGroup(6);
  otherVersion.encoded[0] = 1;
  AccessList cut = WithOwningGroup(6);
  cut.encoded.pop_back();
  // An empty list comes first; the last one is whole but has no entry for the owning group.
  return {{}, otherVersion, cut, {EncodedAcl({{AccessTag::Owner, 6}, {AccessTag::Others, 0}})}};
}

TEST(AccessListTest, TheOwningGroupGetsWhatItsEntryGivesWithinTheMask) {
  // The mask is 6, so 5 & 6 leaves 4.
  EXPECT_EQ(OwningGroupRights(WithOwningGroup(5)), 4u);
  EXPECT_EQ(OwningGroupRights(WithOwningGroup(2)), 2u);
  // Without a named user or group there need be no mask.
  EXPECT_EQ(OwningGroupRights({EncodedAcl(
                {{AccessTag::Owner, 6}, {AccessTag::OwningGroup, 5}, {AccessTag::Others, 0}})}),
            5u);
  for (const AccessList& list : Unreadable()) {
    EXPECT_EQ(OwningGroupRights(list), std::nullopt);
  }
}

TEST(AccessListTest, LimitingTheOwningGroupChangesOnlyItsEntry) {
  AccessList list = WithOwningGroup(7);
  EXPECT_TRUE(LimitOwningGroup(list, 5));
  EXPECT_EQ(list.encoded, WithOwningGroup(5).encoded);
  // Limiting only takes rights away: 5 limited to 6 becomes 4. The entry itself changes,
  // regardless of the mask.
  EXPECT_TRUE(LimitOwningGroup(list, 6));
  EXPECT_EQ(list.encoded, WithOwningGroup(4).encoded);
  for (AccessList unreadable : Unreadable()) {
    const AccessList before = unreadable;
    EXPECT_FALSE(LimitOwningGroup(unreadable, 0));
    EXPECT_EQ(unreadable.encoded, before.encoded);
  }
}

}  // namespace
}  // namespace ZR::Store
