#include "support/host/host_test.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "host/binding.h"
#include "standin/control.h"

namespace ZR::Testing {

void* StandInModule() {
  // Loaded once; a failed load is kept too, so every later call throws again.
  static void* const module = dlopen(ZR_STANDIN_PATH, RTLD_NOW);
  if (module == nullptr) throw std::runtime_error("Unable to load " ZR_STANDIN_PATH);
  return module;
}

HostTest::HostTest() {
  StandIn::ClearFaults();
  if (!InitHostSdk(StandInModule(), std::malloc, std::free).Succeeded()) {
    throw std::runtime_error("Unable to bind the stand-in");
  }
  StandIn::Reset();
}

HostTest::~HostTest() {
  for (const std::string& line : StandIn::Ledger()) ADD_FAILURE() << "In the ledger: " << line;
  StandIn::Reset();
}

}  // namespace ZR::Testing
