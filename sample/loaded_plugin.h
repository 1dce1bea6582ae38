#pragma once

#include <filesystem>

#include "prc2zr/prc2zr.h"

namespace ZR::Sample {

// The plug-in and the stand-in, as dlopen gives them. They stay loaded for good.
struct LoadedPlugin {
  void* hostModule;
  decltype(_InitPRC2ZRFromTarvik)* init;
  decltype(_InitPRC2ZRFromTarvik2)* init2;
  decltype(_UsePRC2ZRFromTarvik)* use;
};

// Finds both under BuildFolder(), whatever the working directory. Throws std::runtime_error.
LoadedPlugin LoadPlugin();

// The folder that holds this program's bin/, and lib/ and share/ beside it.
std::filesystem::path BuildFolder();

}  // namespace ZR::Sample
