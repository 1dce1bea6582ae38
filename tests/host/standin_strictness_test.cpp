// Every other test of the plug-in relies on the stand-in to notice these faults.

#include <gmock/gmock.h>

#include <cstdlib>

#include "base/scope_exit.h"
#include "host/host_record.h"
#include "host/owned_entity.h"
#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR::StandIn {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using StandInStrictness = Testing::HostTest;

TEST_F(StandInStrictness, RefusesWrongSizesEvenNestedOnes) {
  PartDefinitionData part;
  // Only the size of a point inside the box is wrong; the sizes of the part and of the box itself
  // are left as they should be.
  part.box.max.recordSize = 0;
  EXPECT_NE(Host().KVXAsmPartDefinitionGet(AddPart({}), &part), Status::Ok);
  // Too large a size is refused just like too small a one.
  RootBaseData rootBase{.recordSize = sizeof(RootBaseData) + 256};
  EXPECT_NE(Host().KVXRootBaseGet(AddPart({}), &rootBase), Status::Ok);

  // The ledger does not follow the order of the calls: the part definition was asked for first.
  EXPECT_THAT(Ledger(), ElementsAre("KVXRootBaseGet: a wrong size field",
                                    "KVXAsmPartDefinitionGet: a wrong size field"));
  Reset();
}

TEST_F(StandInStrictness, RefusesWrongAndDeletedEntities) {
  const Entity part = AddPart({});
  // The part is a valid entity of another type than the one asked for, so the fetch fails.
  EXPECT_FALSE(HostRecord<ProductOccurrenceData>(part));
  EXPECT_THAT(Ledger(), IsEmpty());  // A model may hold anything anywhere.

  Entity handle;
  Host().KVXMiscCascadedAttributesCreate(&handle);
  // Deleted by hand rather than by an owner, so that the old handle can be used once more.
  EXPECT_EQ(Host().KVXMiscCascadedAttributesDelete(handle), Status::Ok);
  EXPECT_FALSE(HostRecord<CascadedAttributesData>(handle));
  // The part belongs to the model and was not made by a create function of the host, so a caller
  // may not delete it.
  EXPECT_NE(Host().KVXEntityDelete(part), Status::Ok);

  EXPECT_THAT(Ledger(), ElementsAre("KVXMiscCascadedAttributesGet: a deleted entity",
                                    "KVXEntityDelete: an entity that the caller didn't create"));
  Reset();
}

TEST_F(StandInStrictness, ListsWhatIsNotGivenBack) {
  // All three objects must still be alive when the ledger is read. The name takes a block of
  // memory and the empty part takes none, which is why two records are out but only one block. The
  // part must be given back even so.
  const HostRecord<RootBaseData> named(AddOccurrence("named"));
  const HostRecord<PartDefinitionData> empty(AddPart({}));
  OwnedCascadedAttributes handle;
  Host().KVXMiscCascadedAttributesCreate(handle.Receive());

  EXPECT_THAT(Ledger(),
              ElementsAre("KVXMiscCascadedAttributesCreate: 1 not given back",
                          "KVXRootBaseGet: 1 not given back",
                          "KVXAsmPartDefinitionGet: 1 not given back", "blocks not freed: 1"));
}

TEST_F(StandInStrictness, AFunctionThatItLacksFailsAndIsNoted) {
  EXPECT_NE(reinterpret_cast<Status (*)()>(Host().KVXGetProcAddress("KVXDllTerminate", 0))(),
            Status::Ok);
  EXPECT_EQ(Host().KVXGetProcAddress("KVXNoSuchFunction", 0), nullptr);
  EXPECT_THAT(Ledger(), ElementsAre("calls of missing functions: 1"));
  Reset();
}

TEST_F(StandInStrictness, FailsTheChosenCallsOnly) {
  const Entity set = AddSet({});
  // Makes four host calls and writes a plus for each right answer and a minus for each failure.
  const auto answers = [set] {
    std::string pattern;
    for (int i = 0; i < 4; ++i) pattern += TypeOf(set) == EntityType::Set ? '+' : '-';
    return pattern;
  };
  // Counts from here on and fails that one call alone.
  FailNthCall(2);
  EXPECT_EQ(answers(), "+-++");
  // The last argument is the number of calls to let through, after which every one fails. With the
  // single failure from before, that makes 1 + 3 = 4.
  FailFunction("KVXEntityGetType", Status::Error, 1);
  EXPECT_EQ(answers(), "+---");
  EXPECT_EQ(InjectedFailures(), 4U);
}

TEST_F(StandInStrictness, KeepsNothingWhenTheMemoryCallbackFailsHalfway) {
  static int blocksLeft = 0;
  Host().KVXDllSetCallbacksMemory(
      [](size_t size) { return blocksLeft-- > 0 ? std::malloc(size) : nullptr; }, std::free);
  // The callbacks hold for the whole process, so they must be put back even if the test ends
  // early.
  const ScopeExit restore([] { Host().KVXDllSetCallbacksMemory(std::malloc, std::free); });

  // The points are a record of their own; that leaves normals, indices, faces and one size list.
  const Entity tessellation = AddTriangle().tessellation;
  for (int blocks = 0; blocks <= 4; ++blocks) {
    // With 2, for example, the fetch gets two of its four blocks and fails at the third, and the
    // empty ledger shows that both were freed. With 4 it succeeds, and the temporary record is
    // given back before the ledger is read.
    blocksLeft = blocks;
    EXPECT_EQ(Failed(HostRecord<Tess3DData>(tessellation).Status()), blocks < 4);
    EXPECT_THAT(Ledger(), IsEmpty());
  }
}

TEST_F(StandInStrictness, HandlesRiseAndRepeatAfterAReset) {
  const Entity first = AddPart({});
  Entity last = first;
  for (int i = 0; i < 5000; ++i) {
    OwnedCascadedAttributes handle;
    Host().KVXMiscCascadedAttributesCreate(handle.Receive());
    // Each handle is deleted at the end of its round, and still the next one is greater. An old
    // handle therefore can't come to mean a newer entity.
    ASSERT_LT(last, handle.Get());
    last = handle.Get();
  }
  EXPECT_TRUE(HostRecord<PartDefinitionData>(first));
  Reset();
  // The numbering starts over, so a test gets the same handles whatever ran before its reset.
  EXPECT_EQ(AddPart({}).entity, first);
}

}  // namespace
}  // namespace ZR::StandIn
