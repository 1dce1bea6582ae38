#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "host/entity.h"
#include "host/status.h"

namespace ZR {

inline void PrintTo(Entity entity, std::ostream* out) { *out << "entity " << entity.handle; }
inline void PrintTo(Status status, std::ostream* out) { *out << static_cast<int32_t>(status); }

namespace Testing {

// The stand-in as a host application hands it to the plug-in: a handle from dlopen.
void* StandInModule();

// A test with the stand-in bound and empty. It fails unless the ledger is clean once the test and
// the members of its fixture are gone.
class HostTest : public testing::Test {
 protected:
  HostTest();
  ~HostTest() override;
};

}  // namespace Testing
}  // namespace ZR
