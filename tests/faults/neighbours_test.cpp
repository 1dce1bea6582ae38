// Conversions do not disturb each other, side by side or one after another.

#include <fmt/core.h>

#include "fault_test.h"
#include "process.h"

namespace ZR::Testing {
namespace {

using Neighbours = FaultTest;

TEST_F(Neighbours, EightProcessesShareAFolder) {
  constexpr size_t kProcesses = 8, kConversionsEach = 5;
  const StreamContent whole = WholeContent();

  std::vector<pid_t> children;
  for (size_t process = 0; process < kProcesses; ++process) {
    children.push_back(StartChild([&] {
      for (size_t n = 0; n < kConversionsEach; ++n) {
        Rebuild();
        if (!Convert(folder / fmt::format("{}-{}.zrs", process, n))) return false;
      }
      return true;
    }));
  }
  for (const pid_t child : children) EXPECT_EQ(WaitFor(child), 0);

  ASSERT_EQ(folder.Names().size(), kProcesses * kConversionsEach);
  for (const std::string& name : folder.Names()) EXPECT_EQ(StreamContent(folder / name), whole);
}

TEST_F(Neighbours, TwoHundredConversionsLeaveTheProcessAsItWas) {
  const StreamContent whole = WholeContent();
  const auto convert = [&](int times) {
    for (int n = 0; n < times; ++n) {
      Rebuild();
      Judge(/*struck=*/false, Convert(output), whole);
    }
  };
  convert(20);  // fills what lasts for the process
  const size_t bytes = HeapBytes();
  convert(200);

  // What the C library keeps besides the blocks that HeapBytes settles varies a little.
  constexpr size_t kSlack = 2048;
  EXPECT_LE(HeapBytes(), bytes + kSlack);
}

}  // namespace
}  // namespace ZR::Testing
