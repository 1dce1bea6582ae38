#include "convert/structure/per_part/part_models.h"

#include <exception>

#include "base/logger.h"
#include "base/scope_exit.h"
#include "zr/store/cache.h"
#include "zr/store/exception.h"
#include "zr/store/file_system.h"

namespace ZR {
namespace {

using Store::FileSystem;
using Store::Path;

constexpr uint32_t kDefaultCompression = 1;

std::string BundleOf(const std::string& directory) { return directory + ".zrz"; }

// Turns the sink off, if asked to, until the result is destroyed.
auto Silence(LoggerMessageSink& sink, bool quiet) {
  const bool wasEnabled = sink.enabled;
  if (quiet) sink.enabled = false;
  return ScopeExit([&sink, wasEnabled] { sink.enabled = wasEnabled; });
}

// What can't be removed stays: if it is in the way, the write that follows says so.
void TryToRemove(FileSystem& fileSystem, bool (FileSystem::*remove)(const Path&),
                 const std::string& path) noexcept {
  try {
    if (fileSystem.Exists(path)) (fileSystem.*remove)(path);
  } catch (const std::exception&) {
  }
}

}  // namespace

PartModels::PartModels(const PerPartOptions& options, LoggerMessageSink& sink,
                       FileSystem& fileSystem)
    : options_(options), sink_(sink), fileSystem_(fileSystem) {}

PartModels::~PartModels() {
  model_ = {};
  for (const std::string& directory : packedDirectories_) {
    TryToRemove(fileSystem_, &FileSystem::RemoveAll, directory);
  }
}

Store::Model* PartModels::Open(const std::string& name) {
  if (name.empty() || !names_.insert(name).second) return nullptr;

  const std::string directory = (Path(options_.baseDirectory) / name).ToUtf8();
  if (options_.replace) {
    // An old bundle has to go now too: the cache would open it in place of a new model.
    TryToRemove(fileSystem_, &FileSystem::RemoveAll, directory);
    TryToRemove(fileSystem_, &FileSystem::Remove, BundleOf(directory));
  }
  {
    const auto silence = Silence(sink_, options_.quiet);
    model_ = options_.cache->CreateModel(directory);
  }
  // A stream shows a model through the places where it is included.
  model_.IncludeModel(model_);
  return &model_;
}

void PartModels::Finish() {
  model_.PrepareStream(kDefaultCompression);
  if (!options_.zrsDirectory.empty()) WriteZrs();
  if (model_.GetUnreadableDataCount() != 0) {
    throw Store::Exception("File corrupt: " + model_.GetDirectory());
  }
  if (options_.writeZrz) WriteBundle();

  const auto silence = Silence(sink_, options_.quiet);
  model_ = {};
}

void PartModels::WriteZrs() {
  Path file = Path(options_.zrsDirectory) / model_.GetName();
  file.Concat(".zrs");
  fileSystem_.CreateDirectories(file.ParentPath());
  model_.GenerateZrs(file.ToAnsi());
}

void PartModels::WriteBundle() {
  const std::string directory = model_.GetDirectory();
  model_.GenerateZrz(BundleOf(directory), /*withStreamFiles=*/true,
                     options_.meshPayload.value_or(options_.streamLayout),
                     /*indexedLayout=*/!options_.streamLayout);
  packedDirectories_.push_back(directory);
  options_.cache->CloseModel(model_);
}

}  // namespace ZR
