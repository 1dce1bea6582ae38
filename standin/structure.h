/*
 * Declares the entities of the product structure and the functions that make them. A model file
 * lists its top occurrences, an occurrence has sons and a part, and a part lists its items. These
 * links are handles rather than owned objects, so one part can stand below several occurrences.
 */
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/records/structure.h"
#include "standin/geometry.h"

namespace ZR::StandIn {

struct ModelFile : Named {
  std::vector<Entity> occurrences;
  // Starts as 1, unlike the unit of an occurrence, which starts absent; reset it to get a file
  // without a unit.
  std::optional<double> unit = 1;  // Millimetres per model unit.
  uint32_t modellerType = 0;
  Entity bimData;
};

struct Occurrence : Kind<EntityType::ProductOccurrence, Boxed> {
  std::vector<Entity> sons;
  Entity part;
  // Another occurrence, at which FindAlongPrototypes goes on looking when this one lacks what is
  // sought.
  Entity prototype;
  Entity externalData;
  Entity location;
  std::optional<double> unit;
  uint32_t productFlags = 0;
  uint32_t kind = 0;
  std::vector<Entity> references;
  std::vector<Entity> annotations;
  std::vector<Entity> views;
  std::vector<Entity> layers;
  Entity filter;
  std::vector<Entity> filters;

  Text filePath;
  Text configuration;
  Text genericName;
  bool isFamilyMember = false;
};

struct Part : Boxed {
  std::vector<Entity> items;
  std::vector<Entity> annotations;
  std::vector<Entity> views;
  std::vector<Entity> drawingModels;
};

struct Layer : Named {
  // The number by which a filter names this layer.
  uint32_t layer = 0;
};

struct Filter : Named {
  // A new filter is inactive and, with both flags false, excludes what it lists.
  bool isActive = false;
  bool includesLayers = false;
  std::vector<uint32_t> layers;
  bool includesEntities = false;
  std::vector<Entity> references;
};

ModelFile& AddModelFile(std::vector<Entity> occurrences);
Occurrence& AddOccurrence(Text name, Entity part = {}, Entity location = {});
Occurrence& AddAssembly(Text name, std::vector<Entity> sons, Entity location = {});
Part& AddPart(std::vector<Entity> items);

// Makes a file known to KVXGetFileInformation, which refuses all others.
void SetFileFormat(std::string_view path, FileFormat format);

// The occurrence itself or the nearest of its prototypes for which `has` is true, or null.
const Occurrence* FindAlongPrototypes(const Occurrence& occurrence, bool (*has)(const Occurrence&));

}  // namespace ZR::StandIn
