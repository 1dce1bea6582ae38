/*
 * Holds the host's side of the product structure: model files, occurrences, parts, layers and
 * filters. The Describe functions fill the records of the API from the fields of an entity,
 * lending arrays and texts through a Loan, and the Exports object at the end registers them. The
 * Add functions build the same entities for tests. File formats are kept apart, in a map by path
 * that SetFileFormat fills and DescribeFile reads.
 */
#include "standin/structure.h"

#include <map>
#include <string>

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// These are not entities of the model, so they need a reset hook of their own; without it, formats
// set by one test would still be there in the next.
std::map<std::string, FileFormat> fileFormats;
const OnReset clearFileFormats([] { fileFormats.clear(); });

void DescribeFile(const char* path, FileInformationData& record) {
  // An unknown path makes at throw, so no format is ever made up for it. The path must match the
  // one given to SetFileFormat character for character.
  record.format = fileFormats.at(path);
}

void DescribeModelFile(const ModelFile& file, ModelFileData& record, Loan& loan) {
  record.modellerType = file.modellerType;
  // The flag tells a file without a unit from one whose unit is 0, since both put 0 in the record.
  record.hasUnit = file.unit.has_value();
  record.unit = file.unit.value_or(0);
  loan.Array(record.occurrences, record.occurrenceCount, file.occurrences);
  record.bimData = file.bimData;
}

// What the file holds stays, since other files may share it.
void DeleteModelFile(Entity entity) { Remove(Get<ModelFile>(entity)); }

// Gives just what the occurrence itself holds. A part or a location that is set only on its
// prototype is not filled in here, so the reader of the record has to follow the prototype handle.
void DescribeOccurrence(const Occurrence& occurrence, ProductOccurrenceData& record, Loan& loan) {
  loan.Array(record.sons, record.sonCount, occurrence.sons);
  record.part = occurrence.part;
  record.prototype = occurrence.prototype;
  record.externalData = occurrence.externalData;
  record.location = occurrence.location;
  record.hasUnit = occurrence.unit.has_value();
  record.unit = occurrence.unit.value_or(0);
  record.productFlags = occurrence.productFlags;
  record.kind = occurrence.kind;
  loan.Array(record.references, record.referenceCount, occurrence.references);
  loan.Array(record.annotations, record.annotationCount, occurrence.annotations);
  loan.Array(record.views, record.viewCount, occurrence.views);
  loan.Array(record.layers, record.layerCount, occurrence.layers);
  record.filter = occurrence.filter;
  loan.Array(record.filters, record.filterCount, occurrence.filters);
}

// The path, the configuration and the family table have records of their own, so one occurrence is
// described by several getters, each filling its part.
void DescribeFilePath(const Occurrence& occurrence, FilePathName& record, Loan& loan) {
  loan.Characters(record.text, occurrence.filePath);
}

void DescribeConfiguration(const Occurrence& occurrence, OccurrenceConfigurationData& record,
                           Loan& loan) {
  loan.Characters(record.configuration, occurrence.configuration);
}

void DescribeFamilyTable(const Occurrence& occurrence, OccurrenceFamilyTableData& record,
                         Loan& loan) {
  loan.Characters(record.genericName, occurrence.genericName);
  record.isFamilyMember = occurrence.isFamilyMember;
}

void DescribePart(const Part& part, PartDefinitionData& record, Loan& loan) {
  // The box is passed on as stored in the part; it is not computed from the items.
  record.box = ToRecord(part.box);
  loan.Array(record.items, record.itemCount, part.items);
  loan.Array(record.annotations, record.annotationCount, part.annotations);
  loan.Array(record.views, record.viewCount, part.views);
  loan.Array(record.drawingModels, record.drawingModelCount, part.drawingModels);
}

void DescribeLayer(const Layer& layer, LayerData& record, Loan& loan) {
  loan.Characters(record.name, layer.name);
  // This is a plain number and not a handle. Filters also list their layers by number, so it is
  // the value that links the two.
  record.layer = layer.layer;
}

void DescribeFilter(const Filter& filter, FilterData& record, Loan& loan) {
  // The layers and the references each have their own inclusive flag, so one filter can include by
  // layer and exclude by entity.
  record.isActive = filter.isActive;
  record.layerFilter.isInclusive = filter.includesLayers;
  loan.Array(record.layerFilter.layers, record.layerFilter.layerCount, filter.layers);
  record.entityFilter.isInclusive = filter.includesEntities;
  loan.Array(record.entityFilter.references, record.entityFilter.referenceCount, filter.references);
}

// A Describe function is out of reach of the API until it is listed here. The function is the only
// argument of Getter, so its parameter types decide which entity and which record it serves.
const Exports exports{
    Getter<DescribeFile>(),          Getter<DescribeModelFile>(),
    Getter<DescribeOccurrence>(),    Getter<DescribeFilePath>(),
    Getter<DescribeConfiguration>(), Getter<DescribeFamilyTable>(),
    Getter<DescribePart>(),          Getter<DescribeLayer>(),
    Getter<DescribeFilter>(),        Deleter<&Api::KVXAsmModelFileDelete, DeleteModelFile>(),
};

}  // namespace

ModelFile& AddModelFile(std::vector<Entity> occurrences) {
  ModelFile& file = Add<ModelFile>();
  file.occurrences = std::move(occurrences);
  return file;
}

Occurrence& AddOccurrence(Text name, Entity part, Entity location) {
  Occurrence& occurrence = Add<Occurrence>(std::move(name));
  occurrence.part = part;
  occurrence.location = location;
  return occurrence;
}

Occurrence& AddAssembly(Text name, std::vector<Entity> sons, Entity location) {
  // An assembly is an occurrence with sons and an empty part handle.
  Occurrence& assembly = AddOccurrence(std::move(name), {}, location);
  assembly.sons = std::move(sons);
  return assembly;
}

Part& AddPart(std::vector<Entity> items) {
  Part& part = Add<Part>();
  part.items = std::move(items);
  return part;
}

void SetFileFormat(std::string_view path, FileFormat format) {
  // Setting the same path again replaces its format.
  fileFormats[std::string(path)] = format;
}

// Tests the occurrence first and then each prototype in turn, so the nearest match wins. `has` is
// a plain function pointer, which a lambda can become only if it captures nothing.
const Occurrence* FindAlongPrototypes(const Occurrence& occurrence,
                                      bool (*has)(const Occurrence&)) {
  constexpr int kLongestChain = 64;  // Ends a chain that returns to itself.
  const Occurrence* link = &occurrence;
  // The limit counts the occurrence itself, so at most 63 prototypes are tested. Two occurrences
  // that name each other as prototype, neither of them matching, are tested 32 times each before
  // the result is null.
  for (int i = 0; link != nullptr && i < kLongestChain; ++i) {
    if (has(*link)) return link;
    link = Find<Occurrence>(link->prototype);
  }
  return nullptr;
}

}  // namespace ZR::StandIn
