// Writes the seeds of each fuzzer into a folder of its name.

#include <fmt/core.h>

#include <exception>

#include "fuzz/seeds/seeds.h"
#include "support/temp_folder.h"

int main(int argc, char** argv) try {
  using namespace ZR::Fuzz;
  // Wrong usage exits with 2, and a failure while making or writing seeds with 1.
  if (argc != 2) {
    fmt::print(stderr, "Usage: fuzz-seeds FOLDER\n");
    return 2;
  }
  // Seeds are numbered from 0 within the fuzzer's folder, so the first face seed goes to
  // FOLDER/face/0. Reordering the seeds in their functions therefore renames the files.
  const auto write = [&](const char* fuzzer, const Seeds& seeds) {
    for (size_t i = 0; i < seeds.size(); ++i) {
      ZR::Testing::WriteFile(fmt::format("{}/{}/{}", argv[1], fuzzer, i), seeds[i]);
    }
  };
  write("bundle", BundleSeeds());
  write("face", FaceSeeds());
  write("image", ImageSeeds());
  write("markup", MarkupSeeds());
  write("model", ModelSeeds());
  write("structure", StructureSeeds());
  write("triangulator", TriangulatorSeeds());
  return 0;
} catch (const std::exception& error) {
  fmt::print(stderr, "{}\n", error.what());
  return 1;
}
