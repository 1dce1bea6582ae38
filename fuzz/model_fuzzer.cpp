// A model directory, opened and streamed: digest, payloads, tables of contents, blobs and bounding
// tree.

#include <filesystem>

#include "fuzz/neighbour.h"
#include "fuzz/sections.h"
#include "fuzz/target.h"
#include "fuzz/viewer.h"
#include "store/files/model_file_names.h"
#include "support/temp_folder.h"

namespace ZR::Fuzz {
namespace {

// Kept in a static by TestOneInput, so the neighbour is created once and serves every later input.
// The folder is a member, and so exists before the constructor's body uses it.
struct Workplace {
  Workplace() {
    Store::Cache cache = Store::Cache::Create();
    CreateNeighbour(cache, folder / kNeighbourModelName);
  }

  Testing::TempFolder folder;
};

}  // namespace

void TestOneInput(ByteSpan input) {
  static const Workplace workplace;
  const std::string directory = workplace.folder / kFuzzedModelName;
  // A file whose section is empty isn't written, so one left by the previous input would otherwise
  // be taken for part of this model.
  std::filesystem::remove_all(directory);

  Sections sections(input);
  const auto settings = sections.NextValue<ModelSettings>();
  for (const char* name : Store::kModelFileNames) {
    const ByteSpan file = sections.Next();
    if (!file.empty()) Testing::WriteFile(directory + '/' + name, file);
  }
  ViewModel(directory, settings);
}

}  // namespace ZR::Fuzz
