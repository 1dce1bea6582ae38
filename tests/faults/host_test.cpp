// A host call that fails may cost the entity that it was about, but never the file's validity.

#include "fault_test.h"
#include "standin/control.h"
#include "support/plugin/conversion_test.h"

namespace ZR::Testing {
namespace {

using Host = FaultTest;

TEST_F(Host, Showcase) {
  Sweep(53, [&](size_t nth) {
    Rebuild();
    PlaceEarlierOutput();
    StandIn::FailNthCall(nth);
    const bool succeeded = Convert(output);
    if (succeeded) {
      EXPECT_NO_THROW(Converted(ReadFile(output)));
    } else {
      ExpectEarlierOutput();
    }
    ExpectNothingLeft();
    if (StandIn::InjectedFailures() == 0) return Outcome::NotReached;
    return succeeded ? Outcome::Survived : Outcome::Failed;
  });
}

}  // namespace
}  // namespace ZR::Testing
