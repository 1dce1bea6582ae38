/*
 * HostRecord holds data fetched from the host and gives it back when it is released, refilled or
 * destroyed; OwnedEntity does the same for an entity that the caller created. Fetching and giving
 * back go through the same host function, so the tests count its calls to find a release that is
 * missing or doubled.
 */
#include "host/host_record.h"

#include <gmock/gmock.h>

#include "host/owned_entity.h"
#include "host/records/items.h"
#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR::StandIn {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using HostRecordTest = Testing::HostTest;

TEST_F(HostRecordTest, ReleasesEachRecordOnceHoweverItIsMoved) {
  const Entity item = AddPointSet({});
  {
    HostRecord<RiSetData> first(AddSet({item}));
    HostRecord<RiSetData> second(std::move(first));
    HostRecord<RiSetData> third(AddSet({item, item}));
    third = std::move(second);
    EXPECT_THAT(third->Items(), ElementsAre(item));
    EXPECT_EQ(third.Fetch(AddSet({})), Status::Ok);
    EXPECT_THAT(third->Items(), IsEmpty());
  }
  // Three fetches and three releases: the set of two items goes at the move assignment, the set of
  // one at the Fetch, and the empty set at the end of the block. The moved-from records release
  // nothing.
  EXPECT_EQ(CallCount("KVXRiSetGet"), 6U);
}

TEST_F(HostRecordTest, IsEmptyAfterAFailureAndForANullEntity) {
  HostRecord<RiSetData> set(AddSet({AddPointSet({})}));
  FailFunction("KVXRiSetGet", Status{5});
  // The host's failure is passed on, but the record is empty all the same.
  EXPECT_EQ(set.Release(), Status{5});
  EXPECT_THAT(set->Items(), IsEmpty());

  EXPECT_EQ(set.Fetch(AddSet({AddPointSet({})})), Status{5});
  EXPECT_FALSE(set);
  EXPECT_THAT(set->Items(), IsEmpty());

  // The function is still set to fail, so Ok shows that a null entity is not put to the host.
  EXPECT_EQ(set.Fetch({}), Status::Ok);
  EXPECT_THAT(set->Items(), IsEmpty());
}

TEST_F(HostRecordTest, FetchesByIndexAndByPath) {
  // Takes the first place among the colours, so that the index looked up next is not simply the
  // first one.
  AddColourStyle(0, 0, 0);
  const HostRecord<StyleData> second(AddColourStyle(1, 0.5, 0));
  EXPECT_EQ(HostRecord<RgbColourData>(second->colourOrMaterialIndex)->green, 0.5);
  EXPECT_EQ(HostRecord<RgbColourData>(kNoIndex).Status(), Status::NoColour);

  SetFileFormat("house.ifc", FileFormat::Ifc);
  EXPECT_EQ(HostRecord<FileInformationData>("house.ifc")->format, FileFormat::Ifc);
  EXPECT_FALSE(HostRecord<FileInformationData>("other.ifc"));
}

TEST_F(HostRecordTest, AnOwnedEntityIsDeletedOnce) {
  const GeneralTransformationData record;
  {
    OwnedEntity first;
    Host().KVXMiscGeneralTransformationCreate(&record, first.Receive());
    // Receiving again deletes the entity held so far. That is one deletion, and the end of
    // `second` is the other; the moved-from `first` adds none.
    Host().KVXMiscGeneralTransformationCreate(&record, first.Receive());
    const OwnedEntity second = std::move(first);
    EXPECT_EQ(TypeOf(second.Get()), EntityType::GeneralTransformation);
  }
  EXPECT_EQ(CallCount("KVXEntityDelete"), 2U);
}

}  // namespace
}  // namespace ZR::StandIn
