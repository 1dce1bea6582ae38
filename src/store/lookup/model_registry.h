#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace ZR::Store {

// The key of a cache's built-in empty model.
inline constexpr const char* kEmptyModelName = "_empty";

// The models that a cache knows, by key: the normalised UTF-8 path that names a model. Several keys
// may lead to one model.
class ModelRegistry {
 public:
  struct Entry {
    // Where the model's files lie: a bundle, or the directory that one was unpacked into. Empty
    // when the key itself is the model's directory.
    std::string storedPath;
    uint32_t modelId = 0;
  };
  // An element keeps its address until it is unregistered.
  using Map = std::map<std::string, Entry, std::less<>>;

  // Ids start at 1 and are never handed out twice.
  uint32_t TakeModelId() { return nextModelId_++; }

  // Replaces what was registered under `key`.
  void Register(std::string key, Entry entry) {
    entries_.insert_or_assign(std::move(key), std::move(entry));
  }
  void Unregister(const std::string& key) { entries_.erase(key); }

  // Null for an unknown key.
  const Entry* Find(std::string_view key) const {
    const auto found = entries_.find(key);
    return found != entries_.end() ? &found->second : nullptr;
  }
  const Map& Entries() const { return entries_; }

 private:
  Map entries_;
  uint32_t nextModelId_ = 1;
};

}  // namespace ZR::Store
