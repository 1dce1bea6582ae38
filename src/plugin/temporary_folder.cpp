#include "plugin/temporary_folder.h"

#include <ctime>
#include <string>
#include <utility>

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

TemporaryFolder::TemporaryFolder(Store::FileSystem& fileSystem, const Store::Path& output,
                                 Logger& logger)
    : fileSystem_(fileSystem) {
  // The folder's path is made once, there, and every path below it is reached through it, by the
  // cache that makes a model in it as by the output's own.
  outputFolder_ = fileSystem_.OpenFolder(output.ParentPath());
  if (outputFolder_ == nullptr) throw Store::Exception("Unable to open file: " + output.ToUtf8());
  outputPath_ = outputFolder_->GetPath() / output.Filename();
  // The usual name, unless something holds it already. Anyone can foresee that one, so the names
  // tried after it are ones that nobody can.
  const std::string usualName =
      fmt::format("{}{}", static_cast<uint32_t>(std::time(nullptr)), Store::ProcessId());
  bool foundAnothersFolder = false;
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    const Store::Path name = attempt == 0 ? usualName : Store::RandomIdText();
    pathAsGiven_ = (output.ParentPath() / name).ToUtf8();
    path_ = outputFolder_->GetPath() / name;
    // Before the folder exists: a constructor that throws leaves nothing to remove it.
    tooLong_ = Utf16Length(pathAsGiven_) >= kPathLengthLimit;
    // Private, because the stream of a private output is written in it.
    std::error_code error;
    folder_ = fileSystem_.CreatePrivateFolder(*outputFolder_, name, error);
    if (folder_ != nullptr) return;
    // Only a name that somebody else had is worth another: any other reason would be the same
    // for every name. Somebody else's folder at a name that was just made may be a race lost once;
    // found again, it is the place that refuses every folder made there.
    const bool worthAnother =
        error == std::errc::file_exists || (error == Store::PrivateFolderError::NotTheUsers &&
                                            !std::exchange(foundAnothersFolder, true));
    if (!worthAnother) {
      logger.Log(LogLevel::Error, LogFlag::Error, L"%s",
                 fmt::format(L"Unable to create the temporary folder '{}': {}.",
                             WidenUtf8(path_.ToUtf8()), WidenUtf8(error.message())));
      break;
    }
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
