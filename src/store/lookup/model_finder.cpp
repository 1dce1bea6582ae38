/*
 * Turns a model name into a registry key by probing the disk: directories under the search paths
 * first, then bundles, which are registered in place or unpacked where the workspace says. Each
 * way that succeeds leaves a registry entry, and FindModel reads the key back from it. A
 * registered directory is checked again when it is looked up, and is unregistered if its digest
 * has gone.
 */
#include "store/lookup/model_finder.h"

#include <string>
#include <utility>

#include "store/bundle/bundle_reader.h"
#include "store/files/model_file_names.h"

namespace ZR::Store {
namespace {

// A bare ".zrz" is kept whole, since stripping it would leave an empty name.
std::string_view WithoutBundleExtension(std::string_view name) {
  if (name.size() > kBundleExtension.size() && name.ends_with(kBundleExtension)) {
    name.remove_suffix(kBundleExtension.size());
  }
  return name;
}

}  // namespace

ModelFinder::ModelFinder(ModelRegistry& registry, const Workspace& workspace,
                         FileSystem& fileSystem, MessageSink* sink, ModelGoneCallback onModelGone)
    : registry_(registry),
      workspace_(workspace),
      fileSystem_(fileSystem),
      sink_(sink),
      onModelGone_(std::move(onModelGone)) {}

const char* ModelFinder::FindModel(std::string_view name) {
  if (name.empty()) return nullptr;
  if (name == kEmptyModelName) return kEmptyModelName;

  // The separator goes first, so that "m1.zrz/" ends with the extension and becomes "m1".
  const std::string trimmed = WithoutTrailingSeparator(Path(name)).ToUtf8();
  const Path model = WithoutBundleExtension(trimmed);
  std::optional<Path> found = FindDirectory(model);
  if (!found) found = FindBundle(model);
  if (!found) return nullptr;

  // Looked up in the map itself, because the caller gets the characters of the stored key.
  const auto entry = registry_.Entries().find(KeyOf(*found));
  return entry != registry_.Entries().end() ? entry->first.c_str() : nullptr;
}

std::optional<Path> ModelFinder::FindDirectory(const Path& name) {
  for (const Path& place : PlacesToSearch(name)) {
    Path directory = place / name;
    if (ScanModelDirectory(directory)) return directory;
  }
  return std::nullopt;
}

std::optional<Path> ModelFinder::FindBundle(const Path& name) {
  const Path bundleName = fileSystem_.Normalize(Path(name).Concat(kBundleExtension));
  for (const Path& place : PlacesToSearch(name)) {
    const Path bundle = place / bundleName;
    if (!fileSystem_.Exists(bundle)) continue;
    // A bundle that fails here doesn't end the search; the next place is tried.
    if (std::optional<Path> found = RegisterBundle(bundle, place / name)) return found;
  }
  return std::nullopt;
}

std::vector<Path> ModelFinder::PlacesToSearch(const Path& name) const {
  // An absolute name is tried once, as it stands.
  return name.IsAbsolute() ? std::vector<Path>(1) : searchPaths_;
}

bool ModelFinder::ScanModelDirectory(const Path& directory) {
  const std::string key = KeyOf(directory);
  const ModelRegistry::Entry* const entry = registry_.Find(key);
  // An entry with a stored path stands for a bundle or an unpacked copy, and counts as found
  // without a look at the disk.
  if (entry != nullptr && !entry->storedPath.empty()) return true;

  if (fileSystem_.IsDirectory(key) && HoldsDigest(fileSystem_, key)) {
    if (entry == nullptr) {
      registry_.Register(key, {.storedPath = {}, .modelId = registry_.TakeModelId()});
    }
    return true;
  }
  if (entry != nullptr) {
    // Copied first, because unregistering destroys what `entry` points at.
    const uint32_t modelId = entry->modelId;
    registry_.Unregister(key);
    onModelGone_(modelId);
  }
  return false;
}

std::optional<Path> ModelFinder::RegisterBundle(const Path& bundle, const Path& directory) {
  BundleLayout layout{};
  try {
    layout = CheckBundle(bundle, fileSystem_, sink_);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (layout == BundleLayout::Indexed) return RegisterIndexedBundle(bundle);
  return RegisterStreamBundle(bundle, directory);
}

Path ModelFinder::RegisterIndexedBundle(const Path& bundle) {
  const std::string bundleKey = KeyOf(bundle);
  const std::string directoryKey(WithoutBundleExtension(bundleKey));
  // Both keys share one id: "/data/m1.zrz" is also registered as "/data/m1", and either leads to
  // the bundle file.
  const ModelRegistry::Entry entry{.storedPath = bundleKey, .modelId = registry_.TakeModelId()};
  registry_.Register(directoryKey, entry);
  registry_.Register(bundleKey, entry);
  return directoryKey;
}

std::optional<Path> ModelFinder::RegisterStreamBundle(const Path& bundle, const Path& directory) {
  // Without a workspace the target is the directory itself, and the scan registers the only key
  // needed. With one at "/ws/x", "/data/m1" is unpacked to "/ws/x/data/m1"; the scan registers
  // that, and the key asked for is added below with the same id.
  const Path target = workspace_.PlaceFor(directory);
  if (!fileSystem_.Exists(target)) {
    try {
      ExtractBundle(target, bundle, fileSystem_, sink_);
    } catch (const std::exception&) {
      // The sink knows why. The scan decides, since another process may have unpacked it meanwhile.
    }
  }
  if (!ScanModelDirectory(target)) return std::nullopt;

  const std::string targetKey = KeyOf(target);
  if (std::string key = KeyOf(directory); key != targetKey) {
    const uint32_t modelId = registry_.Find(targetKey)->modelId;
    registry_.Register(std::move(key), {.storedPath = targetKey, .modelId = modelId});
  }
  return directory;
}

}  // namespace ZR::Store
