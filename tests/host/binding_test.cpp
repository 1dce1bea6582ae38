#include "host/binding.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/host_record.h"
#include "host/records/structure.h"
#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A process binds only once, so each of these tests runs in a new one. It must write exactly
// `errors` to standard error.
void InNewProcess(void (*test)(), const std::string& errors = "") {
  // This style starts the program anew for the child rather than only forking, so that nothing
  // already bound here is carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [test] {
    test();
    // A failed expectation in the child would otherwise go unnoticed, as the parent sees only the
    // exit code and standard error.
    std::exit(testing::Test::HasFailure() ? EXIT_FAILURE : EXIT_SUCCESS);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(EXIT_SUCCESS), testing::Eq(errors));
}

ConversionResult Bind(void* module = Testing::StandInModule()) {
  return InitHostSdk(module, std::malloc, std::free);
}

TEST(Binding, HandsOverTheMemoryCallbacksAndBindsOnlyOnce) {
  InNewProcess([] {
    // Static, because lambdas that are passed as plain function pointers can't capture.
    static int blocks = 0;
    const auto allocate = [](size_t size) { return ++blocks, std::malloc(size); };
    const auto release = [](void* memory) { --blocks, std::free(memory); };
    const ConversionResult result = InitHostSdk(Testing::StandInModule(), allocate, release);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_THAT(result.messages, IsEmpty());
    EXPECT_EQ(StandIn::CallCount(), 3U);

    // A null module fails in a fresh process. Here it succeeds without another call, because the
    // process is already bound.
    EXPECT_TRUE(Bind(nullptr).Succeeded());
    EXPECT_EQ(StandIn::CallCount(), 3U);

    HostRecord<ModelFileData> file(StandIn::AddModelFile({StandIn::AddOccurrence("root")}));
    // The record's memory comes from the callbacks handed over above, so one block is out until
    // the release.
    EXPECT_EQ(blocks, 1);
    file.Release();
    EXPECT_EQ(blocks, 0);
  });
}

TEST(Binding, ResolvesEachOfTheNamesOnce) {
  InNewProcess([] {
    static std::vector<std::string> names;
    EXPECT_TRUE(LoadHostApi([](const char* name, uint32_t argument) -> void* {
      names.emplace_back(name);
      // Any address but null counts as found, and none is called here. A lookup with another
      // argument than 0 would fail the loading.
      return argument == 0 ? &names : nullptr;
    }));
    // Ends the test on a wrong count, before front() and back() could touch an empty list. The set
    // below has the same size only if no name is looked up twice.
    ASSERT_EQ(names.size(), 725U);
    EXPECT_EQ(std::set(names.begin(), names.end()).size(), 725U);
    EXPECT_EQ(names.front(), "KVXAsmModelFileLoadFromFile");
    EXPECT_EQ(names.back(), "KVXRWParamsLoadDataFromXML");
  });
}

TEST(Binding, NamesWhatIsMissingAndCallsNothing) {
  InNewProcess(
      [] {
        StandIn::HideFunction("KVXTopoLoopGet");
        StandIn::HideFunction("KVXDllTerminate");
        EXPECT_FALSE(Bind().Succeeded());
        EXPECT_EQ(StandIn::CallCount(), 0U);
        // One missing function leaves the whole table empty, even the entries whose lookup
        // succeeded.
        EXPECT_EQ(Host().KVXGetProcAddress, nullptr);
        EXPECT_EQ(Host().KVXDllInitialize, nullptr);
      },
      "ERROR: function KVXDllTerminate is null\n"
      "ERROR: function KVXTopoLoopGet is null\n"
      "ERROR: 2 null functions\n");
}

TEST(Binding, FailsSilentlyWithoutALookupFunction) {
  InNewProcess([] {
    EXPECT_FALSE(Bind(nullptr).Succeeded());
    // A module that is loaded but doesn't export the lookup function, as opposed to no module at
    // all.
    void* const otherModule = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(otherModule, nullptr);
    EXPECT_FALSE(Bind(otherModule).Succeeded());
    EXPECT_EQ(StandIn::CallCount(), 0U);
  });
}

TEST(Binding, ReportsTheHostsStatusAndTriesAgain) {
  InNewProcess([] {
    // The version is asked for before the initialization, so a failure here must keep
    // KVXDllInitialize from being called.
    StandIn::FailFunction("KVXDllGetVersion", Status{7});
    ConversionResult result = Bind();
    EXPECT_EQ(result.code, 7U);
    EXPECT_THAT(result.messages, ElementsAre(L"Failed to get Tarvik version"));
    EXPECT_EQ(StandIn::CallCount("KVXDllInitialize"), 0U);

    StandIn::ClearFaults();
    StandIn::FailFunction("KVXDllInitialize", Status{3});
    result = Bind();
    EXPECT_EQ(result.code, 3U);
    EXPECT_THAT(result.messages, ElementsAre(L"Could not initalize Tarvik"));

    StandIn::ClearFaults();
    StandIn::FailFunction("KVXDllSetCallbacksMemory");  // Its status doesn't count.
    EXPECT_TRUE(Bind().Succeeded());
    // One call from the attempt that failed with status 3 and one from the attempt that succeeded.
    // The first attempt ended before it.
    EXPECT_EQ(StandIn::CallCount("KVXDllInitialize"), 2U);
  });
}

}  // namespace
}  // namespace ZR
