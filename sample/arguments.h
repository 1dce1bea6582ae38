#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZR::Sample {

enum ExitStatus { kConverted = 0, kConversionFailed = 1, kBadArguments = 2, kLedgerNotClean = 3 };

struct Arguments {
  std::string scene = "showcase";
  std::optional<uint32_t> size;
  std::string format = "ZRS";
  std::string pageTemplate;
  bool exactBrep = false;
  std::string output;
};

// Ends the program after --help, or with kBadArguments after saying what is wrong.
Arguments ParseArguments(int argc, char** argv);

}  // namespace ZR::Sample
