#include "plugin/temporary_folder.h"

#include <ctime>
#include <string>

#include "base/text.h"
#include "store/files/unique_id.h"
#include "zr/store/exception.h"

namespace ZR {
namespace {

// In UTF-16 units.
constexpr size_t kPathLengthLimit = 260;

// How many names are tried before the place is taken to refuse any folder.
constexpr uint32_t kNameAttempts = 100;

}  // namespace

TemporaryFolder::TemporaryFolder(Store::FileSystem& fileSystem, const Store::Path& output)
    : fileSystem_(fileSystem) {
  const Store::Path absolute = output.Absolute();
  // By the path that the cache gives a model in it, and the driver the output: spelled otherwise,
  // with a "." or a "..", their paths would not lie below it, and would be reached by their names.
  outputFolder_ = fileSystem_.OpenFolder(fileSystem_.Normalize(absolute).ParentPath());
  if (outputFolder_ == nullptr) throw Store::Exception("Unable to open file: " + absolute.ToUtf8());
  // The usual name, unless something holds it already. Anyone can foresee that one, so the names
  // tried after it are ones that nobody can.
  const std::string usualName =
      fmt::format("{}{}", static_cast<uint32_t>(std::time(nullptr)), Store::ProcessId());
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    const Store::Path name = attempt == 0 ? usualName : Store::RandomIdText();
    pathAsGiven_ = (output.ParentPath() / name).ToUtf8();
    path_ = outputFolder_->GetPath() / name;
    // Before the folder exists: a constructor that throws leaves nothing to remove it.
    tooLong_ = Utf16Length(pathAsGiven_) >= kPathLengthLimit;
    // Private, because the stream of a private output is written in it.
    folder_ = fileSystem_.CreatePrivateFolder(*outputFolder_, name);
    if (folder_ != nullptr) return;
  }
  throw Store::Exception("Could not create: " + path_.ToUtf8());
}

TemporaryFolder::~TemporaryFolder() {
  try {
    // While the folder is held: what now has its name is not reached.
    if (!path_.IsEmpty()) fileSystem_.RemoveAll(path_);
  } catch (const std::exception&) {
    // Only a failure brings us here with a folder, and that one is already on its way.
  }
}

bool TemporaryFolder::CanBeRemoved() const { return !tooLong_; }

bool TemporaryFolder::Remove(Logger& logger) {
  if (!CanBeRemoved()) {
    path_ = {};
    logger.Log(
        LogLevel::Information, LogFlag::None, L"%s",
        fmt::format(L"Failed to clean temporary folder, path too long (path length > 260): '{}'.",
                    WidenUtf8(pathAsGiven_)));
    return false;
  }
  if (fileSystem_.RemoveAll(path_)) path_ = {};
  return true;
}

}  // namespace ZR
