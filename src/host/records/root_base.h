#pragma once

#include "host/records/record.h"

namespace ZR {

// What every named entity has.
struct RootBaseData {
  static constexpr auto kGetter = &HostApiTable::KVXRootBaseGet;

  uint16_t recordSize = sizeof(RootBaseData);
  uint32_t attributeCount = 0;
  const Entity* attributes = nullptr;
  const char* name = nullptr;
  uint32_t persistentId = 0;
  const char* persistentIdText = nullptr;  // Stands in for a persistentId of 0.
  std::array<uint8_t, 8> reserved{};

  std::span<const Entity> Attributes() const { return HostArray(attributes, attributeCount); }
};
static_assert(sizeof(RootBaseData) == 48);
static_assert(offsetof(RootBaseData, attributeCount) == 4);
static_assert(offsetof(RootBaseData, attributes) == 8);
static_assert(offsetof(RootBaseData, name) == 16);
static_assert(offsetof(RootBaseData, persistentId) == 24);
static_assert(offsetof(RootBaseData, persistentIdText) == 32);

// What AttributeEntryData::value points to.
enum class AttributeType : int32_t {
  None = 0,
  Integer = 1,  // An int32_t.
  Real = 2,     // A double.
  Time = 3,     // An int32_t.
  Text = 4,     // A zero-terminated text.
};

inline constexpr uint16_t kNoUnit = 0xFFFF;

struct AttributeEntryData {
  uint16_t recordSize = sizeof(AttributeEntryData);
  uint8_t titleIsInteger = 0;
  const char* title = nullptr;
  AttributeType type{};
  const void* value = nullptr;
  uint16_t unit = kNoUnit;  // An index for KVXGlobalGetUnit.
};
static_assert(sizeof(AttributeEntryData) == 40);
static_assert(offsetof(AttributeEntryData, title) == 8);
static_assert(offsetof(AttributeEntryData, type) == 16);
static_assert(offsetof(AttributeEntryData, value) == 24);
static_assert(offsetof(AttributeEntryData, unit) == 32);

struct AttributeData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscAttributeGet;

  uint16_t recordSize = sizeof(AttributeData);
  uint8_t titleIsInteger = 0;
  const char* title = nullptr;
  uint32_t entryCount = 0;
  const AttributeEntryData* entries = nullptr;

  std::span<const AttributeEntryData> Entries() const { return HostArray(entries, entryCount); }
};
static_assert(sizeof(AttributeData) == 32);
static_assert(offsetof(AttributeData, title) == 8);
static_assert(offsetof(AttributeData, entryCount) == 16);
static_assert(offsetof(AttributeData, entries) == 24);

// One factor of a compound unit.
struct BaseUnitData {
  uint16_t recordSize = sizeof(BaseUnitData);
  uint32_t code = 0;
  int32_t power = 0;
  double factor = 0;
};
static_assert(sizeof(BaseUnitData) == 24);
static_assert(offsetof(BaseUnitData, code) == 4);
static_assert(offsetof(BaseUnitData, power) == 8);
static_assert(offsetof(BaseUnitData, factor) == 16);

struct UnitData {
  static constexpr auto kGetter = &HostApiTable::KVXGlobalGetUnitData;

  uint16_t recordSize = sizeof(UnitData);
  std::array<uint8_t, 14> reserved{};
  uint32_t baseUnitCount = 0;
  const BaseUnitData* const* baseUnits = nullptr;

  std::span<const BaseUnitData* const> BaseUnits() const {
    return HostArray(baseUnits, baseUnitCount);
  }
};
static_assert(sizeof(UnitData) == 32);
static_assert(offsetof(UnitData, baseUnitCount) == 16);
static_assert(offsetof(UnitData, baseUnits) == 24);

// The physical material of an entity, as opposed to its appearance.
struct MaterialPropertiesData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscGetMaterialProperties;

  uint16_t recordSize = sizeof(MaterialPropertiesData);
  std::array<uint8_t, 14> reserved1{};
  const char* name = nullptr;
  std::array<uint8_t, 8> reserved2{};
  UnreadRecord<160> unread{};
};
static_assert(sizeof(MaterialPropertiesData) == 192);
static_assert(offsetof(MaterialPropertiesData, name) == 16);
static_assert(offsetof(MaterialPropertiesData, unread) == 32);

}  // namespace ZR
