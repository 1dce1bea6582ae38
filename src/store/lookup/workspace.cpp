#include "store/lookup/workspace.h"

#include <utility>

#include "base/report.h"
#include "store/files/unique_id.h"
#include "zr/store/exception.h"

namespace ZR::Store {

void Workspace::Create(std::string_view parent) {
  if (!directory_.IsEmpty()) throw Exception("Workspace path may only be set once.");

  // Normalising a relative path would drop a leading "..", and make nothing of ".".
  const Path place = fileSystem_.Normalize(Path(parent).Absolute());
  if (!fileSystem_.Exists(place)) throw Exception("Workspace path must exist: " + place.ToUtf8());
  if (!fileSystem_.IsDirectory(place)) {
    throw Exception("Workspace path must be a directory: " + place.ToUtf8());
  }

  Path directory = place / UniqueIdText();
  if (!fileSystem_.CreateDirectory(directory)) {
    throw Exception("Failed to create workspace: " + place.ToUtf8());
  }
  directory_ = std::move(directory);
  Report(sink_, "Set workspace directory: {}", directory_.CStr());
}

void Workspace::Remove() noexcept {
  if (directory_.IsEmpty()) return;
  const Path directory = std::move(directory_);
  try {
    fileSystem_.RemoveAll(directory);
  } catch (...) {
    // A cache that is closing has no caller to tell.
  }
  ReportNoThrow(sink_, "Removed workspace: {}", directory.CStr());
}

Path Workspace::PlaceFor(const Path& modelDirectory) const {
  if (directory_.IsEmpty()) return modelDirectory;

  Path place = directory_;
  bool first = true;
  for (const Path& element : fileSystem_.Normalize(modelDirectory)) {
    if (std::exchange(first, false)) continue;
    // A ".." that followed a link survives normalising, and must not lead out of the workspace.
    place.Append(element == ".." ? "_parent" : element);
  }
  return place;
}

}  // namespace ZR::Store
