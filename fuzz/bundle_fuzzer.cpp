// A bundle of either layout: unpacked, and opened as a model, which reads an indexed one in place.

#include "fuzz/target.h"
#include "fuzz/viewer.h"
#include "store/bundle/bundle_reader.h"
#include "support/temp_folder.h"
#include "zr/store/exception.h"

namespace ZR::Fuzz {
namespace {

bool Unpack(const std::string& bundle, const std::string& directory) {
  try {
    Store::ExtractBundle(directory, bundle, Store::FileSystem::Default(), nullptr);
    return true;
  } catch (const Store::Exception&) {
  } catch (const Store::FileSystemError&) {
  }
  return false;
}

}  // namespace

void TestOneInput(ByteSpan input) {
  const Testing::TempFolder folder;
  const std::string bundle = folder / "bundle.zrz";
  Testing::WriteFile(bundle, input);

  std::vector<std::string> expected = folder.Names();
  if (Unpack(bundle, folder / "unpacked")) expected.emplace_back("unpacked");
  Require(folder.Names() == expected, "unpacking leaves its directory and no more, or nothing");

  ViewModel(bundle, {.readOnly = 1});
}

}  // namespace ZR::Fuzz
