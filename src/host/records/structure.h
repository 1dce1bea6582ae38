#pragma once

#include "host/records/geometry.h"

namespace ZR {

// The format of the file that a model was read from, named by what it means for a conversion.
enum class FileFormat : uint32_t {
  Unknown = 0,
  WithoutNormals = 12,
  WithFamilyTables = 16,
  WithConfigurations = 22,
  Ifc = 34,
  WithoutExactGeometry = 35,
};

// Fetched by the file's path.
struct FileInformationData {
  static constexpr auto kGetter = &HostApiTable::KVXGetFileInformation;

  uint16_t recordSize = sizeof(FileInformationData);
  FileFormat format{};
  std::array<uint8_t, 40> reserved{};
};
static_assert(sizeof(FileInformationData) == 48);
static_assert(offsetof(FileInformationData, format) == 4);

struct ModelFileData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmModelFileGet;

  uint16_t recordSize = sizeof(ModelFileData);
  uint32_t modellerType = 0;
  uint8_t hasUnit = 0;
  double unit = 0;  // Millimetres per model unit.
  uint32_t occurrenceCount = 0;
  const Entity* occurrences = nullptr;
  Entity bimData{};

  std::span<const Entity> Occurrences() const { return HostArray(occurrences, occurrenceCount); }
};
static_assert(sizeof(ModelFileData) == 48);
static_assert(offsetof(ModelFileData, modellerType) == 4);
static_assert(offsetof(ModelFileData, unit) == 16);
static_assert(offsetof(ModelFileData, occurrenceCount) == 24);
static_assert(offsetof(ModelFileData, occurrences) == 32);
static_assert(offsetof(ModelFileData, bimData) == 40);

// Bits of ProductOccurrenceData::productFlags.
namespace ProductFlag {
inline constexpr uint32_t kDefault = 0x1;
inline constexpr uint32_t kConfiguration = 0x8;
inline constexpr uint32_t kSuppressed = 0x40;  // The walk skips such a son and all below it.
}  // namespace ProductFlag

// The ProductOccurrenceData::kind that counts as a selected configuration whatever the flags say.
inline constexpr uint32_t kAlwaysSelectedOccurrenceKind = 19;

struct ProductOccurrenceData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmProductOccurrenceGet;

  uint16_t recordSize = sizeof(ProductOccurrenceData);
  uint32_t sonCount = 0;
  const Entity* sons = nullptr;
  Entity part{};
  Entity prototype{};
  Entity externalData{};
  Entity location{};  // A cartesian or a general transformation.
  uint8_t hasUnit = 0;
  std::array<uint8_t, 7> reserved1{};
  uint32_t referenceCount = 0;
  const Entity* references = nullptr;
  uint32_t annotationCount = 0;
  const Entity* annotations = nullptr;
  uint32_t viewCount = 0;
  const Entity* views = nullptr;
  Entity filter{};
  uint32_t filterCount = 0;
  const Entity* filters = nullptr;
  double unit = 0;
  const Entity* layers = nullptr;
  uint32_t layerCount = 0;
  uint32_t productFlags = 0;
  std::array<uint8_t, 32> reserved2{};
  uint32_t kind = 0;
  std::array<uint8_t, 92> reserved3{};

  std::span<const Entity> Sons() const { return HostArray(sons, sonCount); }
  std::span<const Entity> References() const { return HostArray(references, referenceCount); }
  std::span<const Entity> Annotations() const { return HostArray(annotations, annotationCount); }
  std::span<const Entity> Views() const { return HostArray(views, viewCount); }
  std::span<const Entity> Filters() const { return HostArray(filters, filterCount); }
  std::span<const Entity> Layers() const { return HostArray(layers, layerCount); }
};
static_assert(sizeof(ProductOccurrenceData) == 280);
static_assert(offsetof(ProductOccurrenceData, sonCount) == 4);
static_assert(offsetof(ProductOccurrenceData, sons) == 8);
static_assert(offsetof(ProductOccurrenceData, part) == 16);
static_assert(offsetof(ProductOccurrenceData, prototype) == 24);
static_assert(offsetof(ProductOccurrenceData, externalData) == 32);
static_assert(offsetof(ProductOccurrenceData, referenceCount) == 56);
static_assert(offsetof(ProductOccurrenceData, references) == 64);
static_assert(offsetof(ProductOccurrenceData, annotationCount) == 72);
static_assert(offsetof(ProductOccurrenceData, annotations) == 80);
static_assert(offsetof(ProductOccurrenceData, viewCount) == 88);
static_assert(offsetof(ProductOccurrenceData, views) == 96);
static_assert(offsetof(ProductOccurrenceData, filter) == 104);
static_assert(offsetof(ProductOccurrenceData, filterCount) == 112);
static_assert(offsetof(ProductOccurrenceData, filters) == 120);
static_assert(offsetof(ProductOccurrenceData, productFlags) == 148);
static_assert(offsetof(ProductOccurrenceData, kind) == 184);

// The path of the file that an occurrence was read from. The host writes a bare text pointer.
struct FilePathName {
  static constexpr auto kGetter = &HostApiTable::KVXAsmProductOccurrenceGetFilePathName;

  const char* text = nullptr;
};

// What an occurrence of a FileFormat::WithConfigurations file has in addition.
struct OccurrenceConfigurationData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmProductOccurrenceGetSLW;

  uint16_t recordSize = sizeof(OccurrenceConfigurationData);
  std::array<uint8_t, 22> reserved1{};
  const char* configuration = nullptr;
  std::array<uint8_t, 16> reserved2{};
};
static_assert(sizeof(OccurrenceConfigurationData) == 48);
static_assert(offsetof(OccurrenceConfigurationData, configuration) == 24);

// What an occurrence of a FileFormat::WithFamilyTables file has in addition.
struct OccurrenceFamilyTableData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmProductOccurrenceGetCreo;

  uint16_t recordSize = sizeof(OccurrenceFamilyTableData);
  std::array<uint8_t, 14> reserved1{};
  const char* genericName = nullptr;
  std::array<uint8_t, 9> reserved2{};
  uint8_t isFamilyMember = 0;
  std::array<uint8_t, 30> reserved3{};
};
static_assert(sizeof(OccurrenceFamilyTableData) == 64);
static_assert(offsetof(OccurrenceFamilyTableData, genericName) == 16);
static_assert(offsetof(OccurrenceFamilyTableData, isFamilyMember) == 33);

struct PartDefinitionData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmPartDefinitionGet;

  uint16_t recordSize = sizeof(PartDefinitionData);
  BoundingBoxData box{};
  uint32_t itemCount = 0;
  const Entity* items = nullptr;
  uint32_t annotationCount = 0;
  const Entity* annotations = nullptr;
  uint32_t viewCount = 0;
  const Entity* views = nullptr;
  uint32_t drawingModelCount = 0;
  const Entity* drawingModels = nullptr;
  std::array<uint8_t, 8> reserved{};

  std::span<const Entity> Items() const { return HostArray(items, itemCount); }
  std::span<const Entity> Annotations() const { return HostArray(annotations, annotationCount); }
  std::span<const Entity> Views() const { return HostArray(views, viewCount); }
  std::span<const Entity> DrawingModels() const {
    return HostArray(drawingModels, drawingModelCount);
  }
};
static_assert(sizeof(PartDefinitionData) == 152);
static_assert(offsetof(PartDefinitionData, box) == 8);
static_assert(offsetof(PartDefinitionData, itemCount) == 80);
static_assert(offsetof(PartDefinitionData, items) == 88);
static_assert(offsetof(PartDefinitionData, annotationCount) == 96);
static_assert(offsetof(PartDefinitionData, annotations) == 104);
static_assert(offsetof(PartDefinitionData, viewCount) == 112);
static_assert(offsetof(PartDefinitionData, views) == 120);
static_assert(offsetof(PartDefinitionData, drawingModelCount) == 128);
static_assert(offsetof(PartDefinitionData, drawingModels) == 136);

struct LayerData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmLayerGet;

  uint16_t recordSize = sizeof(LayerData);
  const char* name = nullptr;
  uint32_t layer = 0;
  std::array<uint8_t, 36> reserved{};
};
static_assert(sizeof(LayerData) == 56);
static_assert(offsetof(LayerData, name) == 8);
static_assert(offsetof(LayerData, layer) == 16);

struct LayerFilterData {
  uint16_t recordSize = sizeof(LayerFilterData);
  uint8_t isInclusive = 0;
  uint32_t layerCount = 0;
  const uint32_t* layers = nullptr;

  std::span<const uint32_t> Layers() const { return HostArray(layers, layerCount); }
};
static_assert(sizeof(LayerFilterData) == 16);
static_assert(offsetof(LayerFilterData, isInclusive) == 2);
static_assert(offsetof(LayerFilterData, layerCount) == 4);
static_assert(offsetof(LayerFilterData, layers) == 8);

struct EntityFilterData {
  uint16_t recordSize = sizeof(EntityFilterData);
  uint8_t isInclusive = 0;
  uint32_t referenceCount = 0;
  const Entity* references = nullptr;

  std::span<const Entity> References() const { return HostArray(references, referenceCount); }
};
static_assert(sizeof(EntityFilterData) == 16);
static_assert(offsetof(EntityFilterData, isInclusive) == 2);
static_assert(offsetof(EntityFilterData, referenceCount) == 4);
static_assert(offsetof(EntityFilterData, references) == 8);

struct FilterData {
  static constexpr auto kGetter = &HostApiTable::KVXAsmFilterGet;

  uint16_t recordSize = sizeof(FilterData);
  uint8_t isActive = 0;
  LayerFilterData layerFilter{};
  EntityFilterData entityFilter{};
};
static_assert(sizeof(FilterData) == 40);
static_assert(offsetof(FilterData, isActive) == 2);
static_assert(offsetof(FilterData, layerFilter) == 8);
static_assert(offsetof(FilterData, entityFilter) == 24);

}  // namespace ZR
