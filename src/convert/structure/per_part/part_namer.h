#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/entity.h"

namespace ZR {

class Logger;

// Names parts after the files that they were read from. A name is UTF-8, is safe to use as one
// element of a path, and stays the same for as long as the namer lives.
class PartNamer {
 public:
  // What a name is made of. Of the last three, the first that is present decorates the path.
  struct Origin {
    std::optional<std::string_view> path{};
    std::optional<std::string_view> configuration{};
    std::optional<std::string_view> linkPath{};  // of an assembly that holds the part itself
    std::optional<std::string_view> generic{};   // of a family table
  };

  struct FallbackName {
    std::string name;
    bool isNew = false;
  };

  // Paths are made relative to the parent of `baseDirectory`. The logger may be null.
  PartNamer(std::string baseDirectory, Logger* logger);

  // The name of the part of a product occurrence.
  std::string MakePartName(Entity occurrence);

  // Numbers the uses of one origin, so each call may give another name. Empty without a path.
  std::string ComposePartName(const Origin& origin);

  // The prefix and a running number. An entity keeps the first name that it was given.
  FallbackName MakeFallbackName(std::string_view prefix, Entity entity);

 private:
  enum class CounterKind { Plain, AssemblyLevel, FamilyTable };

  uint64_t NextCount(CounterKind kind, const std::string& key);
  std::string Decoration(const Origin& origin, const std::string& relativePath);
  std::string ReplaceLongName(const std::string& composed, Entity entity);

  std::string baseDirectory_;
  Logger* logger_;
  std::array<std::unordered_map<std::string, uint64_t>, 3> counters_;  // by CounterKind
  std::unordered_map<Entity, std::string> nameCache_;
  std::unordered_map<Entity, std::string> generatedNames_;
};

}  // namespace ZR
