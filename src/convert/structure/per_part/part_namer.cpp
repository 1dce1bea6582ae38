/*
 * Works out a file name for the part of a product occurrence. MakePartName follows the prototypes
 * to their last link, makes that link's file path relative, adds a bracketed suffix that tells
 * uses or variants of the file apart, and replaces characters that can't stand in a path element.
 * A running number under a fixed prefix serves where there is no path or the name is too long.
 * Finished names are kept by part, so a known part returns before any counter moves. The counters
 * make names depend on the order in which parts arrive.
 */
#include "convert/structure/per_part/part_namer.h"

#include <utility>

#include "base/logger.h"
#include "base/text.h"
#include "host/host_record.h"
#include "host/records/structure.h"
#include "traversal/seen_set.h"
#include "traversal/walks/occurrences.h"
#include "zr/store/path.h"

namespace ZR {
namespace {

using Store::Path;

// Leaves room for an extension in a file name of 255 bytes.
constexpr size_t kMaxNameLength = 251;

constexpr std::string_view kUnnamedPrefix = "ShatteredPart_";
constexpr std::string_view kLongNamePrefix = "ShatteredPart_LN_";

// The links of an occurrence's prototype chain that its name depends on.
struct PrototypeChain {
  // The occurrence itself if it has no prototype.
  Entity last{};
  Entity beforeLast{};
  Entity partHolder{};  // the first link before the last that names a part
  Entity part{};
};

// For A with prototype B and B with prototype C, where B names the part, last is C, and both
// beforeLast and partHolder are B. If only C names it, partHolder stays empty, as the loop ends
// before it looks at C's part.
PrototypeChain FollowPrototypes(Entity occurrence) {
  PrototypeChain chain{.last = occurrence};
  HostRecord<ProductOccurrenceData> link(occurrence);
  SeenSet<Entity> passed;
  // The set ends a chain that leads back to a link already passed.
  while (link->prototype && passed.Insert(chain.last)) {
    if (link->part && !chain.partHolder) {
      chain.partHolder = chain.last;
      chain.part = link->part;
    }
    chain.beforeLast = std::exchange(chain.last, link->prototype);
    link.Fetch(chain.last);
  }
  if (!chain.part) chain.part = link->part;
  // A part that comes from external data is not on the chain.
  if (!chain.part) FindPartDefinition(ProductOccurrenceHolder(occurrence), chain.part);
  return chain;
}

std::optional<std::string> ReadConfiguration(Entity occurrence) {
  const HostRecord<OccurrenceConfigurationData> record(occurrence);
  if (record->configuration == nullptr) return std::nullopt;
  return record->configuration;
}

std::optional<std::string> ReadGenericName(Entity occurrence) {
  const HostRecord<OccurrenceFamilyTableData> record(occurrence);
  if (!record->isFamilyMember) return std::nullopt;
  if (record->genericName == nullptr) return "NoName";
  const std::string_view name = record->genericName;
  // "Bolt<M6>" gives "Bolt"; without a '<' the whole name stays.
  return std::string(name.substr(0, name.find('<')));
}

// The way to `path` from the parent of the base directory, or failing that its file name.
std::string RelativeText(const Path& baseDirectory, const Path& path) {
  const Path relative = Path::LexicallyRelative(baseDirectory.ParentPath(), path);
  return relative.IsEmpty() ? path.FilenameUtf8() : relative.ToUtf8();
}

char SafeCharacter(char character) {
  switch (character) {
    case '\\':
    case '/':
    case ':': return '#';
    case '<': return '(';
    case '>': return ')';
    default: return character;
  }
}

}  // namespace

PartNamer::PartNamer(std::string baseDirectory, Logger* logger)
    : baseDirectory_(std::move(baseDirectory)), logger_(logger) {}

std::string PartNamer::MakePartName(Entity occurrence) {
  const PrototypeChain chain = FollowPrototypes(occurrence);
  if (const auto cached = nameCache_.find(chain.part); cached != nameCache_.end()) {
    return cached->second;
  }

  const HostRecord<FilePathName> path(chain.last);
  if (path->text == nullptr) return MakeFallbackName(kUnnamedPrefix, chain.last).name;

  std::optional<std::string> configuration;
  std::optional<std::string> generic;
  const FileFormat format = HostRecord<FileInformationData>(path->text)->format;
  if (format == FileFormat::WithConfigurations) configuration = ReadConfiguration(occurrence);
  if (format == FileFormat::WithFamilyTables) generic = ReadGenericName(chain.beforeLast);

  // Origin only views these strings, so they must outlive the call to ComposePartName.
  Origin origin{.path = path->text, .configuration = configuration, .generic = generic};
  const HostRecord<FilePathName> linkPath(chain.partHolder);
  if (linkPath->text != nullptr) origin.linkPath = linkPath->text;

  std::string name = ComposePartName(origin);
  // A replaced name does not enter nameCache_; generatedNames_ keeps it under the last link.
  if (name.size() > kMaxNameLength) return ReplaceLongName(name, chain.last);

  // These two would name the base directory itself and its parent.
  if (name == "." || name == "..") name = MakeFallbackName(kUnnamedPrefix, chain.last).name;
  // Without this test, all occurrences whose part is unknown would share one entry.
  if (chain.part) nameCache_.emplace(chain.part, name);
  return name;
}

std::string PartNamer::ComposePartName(const Origin& origin) {
  if (!origin.path) return {};
  // With base directory "/out/parts", "/out/cad/a.prt" becomes "cad#a.prt", and on its next plain
  // use "cad#a.prt[MP.2]". Characters are replaced last because the decoration can hold separators
  // too.
  std::string name = RelativeText(baseDirectory_, Path(*origin.path).Normalized());
  name += Decoration(origin, name);
  for (char& character : name) character = SafeCharacter(character);
  return name;
}

PartNamer::FallbackName PartNamer::MakeFallbackName(std::string_view prefix, Entity entity) {
  // The number is the count of names so far, from 0 and shared by both prefixes. An entity already
  // listed keeps its name, whatever the prefix.
  const auto [entry, isNew] =
      generatedNames_.try_emplace(entity, fmt::format("{}{}", prefix, generatedNames_.size()));
  return {entry->second, isNew};
}

uint64_t PartNamer::NextCount(CounterKind kind, const std::string& key) {
  return ++counters_[static_cast<size_t>(kind)][key];
}

// Configurations are not counted, so the same file and configuration give the same name again.
std::string PartNamer::Decoration(const Origin& origin, const std::string& relativePath) {
  if (origin.configuration) return fmt::format("[CFG.{}]", *origin.configuration);
  if (origin.linkPath) {
    const std::string link = RelativeText(baseDirectory_, *origin.linkPath);
    // The search starts at the second character, so "top.asm" gives "top" and ".top.asm" gives
    // ".top".
    const std::string stem = link.substr(0, link.find('.', 1));
    return fmt::format("[AF.{}.{}]", stem, NextCount(CounterKind::AssemblyLevel, stem));
  }
  if (origin.generic) {
    // Counted by file and not by generic name: "[FT.Bolt.1]" may be followed by "[FT.Nut.2]".
    const uint64_t count = NextCount(CounterKind::FamilyTable, relativePath);
    return fmt::format("[FT.{}.{}]", *origin.generic, count);
  }
  const uint64_t count = NextCount(CounterKind::Plain, relativePath);
  return count > 1 ? fmt::format("[MP.{}]", count) : std::string();
}

std::string PartNamer::ReplaceLongName(const std::string& composed, Entity entity) {
  FallbackName fallback = MakeFallbackName(kLongNamePrefix, entity);
  // Warns once for each entity, when its replacement is made.
  if (fallback.isNew && logger_ != nullptr) {
    const std::string message =
        "Shattered Part name too long, use " + fallback.name + " in place of " + composed;
    logger_->Log(LogLevel::Warning, LogFlag::None, L"%s", WidenUtf8(message));
  }
  return std::move(fallback.name);
}

}  // namespace ZR
