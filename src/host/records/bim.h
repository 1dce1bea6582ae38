/*
 * Lays out the records through which the host describes building elements and how they relate.
 * BimData leads to relationship entities, and each kind of relationship has a record with its own
 * getter, which HostRecord uses both to fetch and to release. The host fills these structs by
 * address, so the assertions pin their sizes and offsets.
 */
#pragma once

// The relationships between the elements of a building.

#include "host/records/record.h"

namespace ZR {

struct BimData {
  static constexpr auto kGetter = &HostApiTable::KVXBIMDataGet;

  uint16_t recordSize = sizeof(BimData);
  uint32_t relationshipCount = 0;
  const Entity* relationships = nullptr;
  std::array<uint8_t, 8> reserved{};

  // Use the span only while the HostRecord that filled this still holds it, since releasing gives
  // the record back to the host.
  std::span<const Entity> Relationships() const {
    return HostArray(relationships, relationshipCount);
  }
};
static_assert(sizeof(BimData) == 24);
static_assert(offsetof(BimData, relationshipCount) == 4);
static_assert(offsetof(BimData, relationships) == 8);

// The layout that five kinds of relationship share.
struct BimRelationshipFields {
  // This is the size of the base, 24. It stays right for the derived records because they add no
  // data members; one that did would have to set its own size.
  uint16_t recordSize = sizeof(BimRelationshipFields);
  uint32_t relatedCount = 0;
  const Entity* related = nullptr;
  Entity relating{};
};
static_assert(sizeof(BimRelationshipFields) == 24);
static_assert(offsetof(BimRelationshipFields, relatedCount) == 4);
static_assert(offsetof(BimRelationshipFields, related) == 8);
static_assert(offsetof(BimRelationshipFields, relating) == 16);

struct BimContainmentData : BimRelationshipFields {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRelContainedInSpatialStructureGet;
};

struct BimAggregationData : BimRelationshipFields {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRelAggregatesGet;
};

struct BimFillingData : BimRelationshipFields {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRelFillsElementGet;
};

struct BimVoidingData : BimRelationshipFields {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRelVoidsElementGet;
};

struct BimSpaceBoundaryData : BimRelationshipFields {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRelSpaceBoundaryGet;
};

// Does not share the fields above because the order differs: the single entity comes first, at
// offset 8, where the others have their array pointer. Padding after the count then puts the array
// at 24 and the size at 32.
struct BimPathConnectionData {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRelConnectsPathElementsGet;

  uint16_t recordSize = sizeof(BimPathConnectionData);
  Entity relating{};
  uint32_t relatedCount = 0;
  const Entity* related = nullptr;
};
static_assert(sizeof(BimPathConnectionData) == 32);
static_assert(offsetof(BimPathConnectionData, relating) == 8);
static_assert(offsetof(BimPathConnectionData, relatedCount) == 16);
static_assert(offsetof(BimPathConnectionData, related) == 24);

// An element of a building.
struct BimRootData {
  static constexpr auto kGetter = &HostApiTable::KVXBIMRootGet;

  uint16_t recordSize = sizeof(BimRootData);
  const char* firstText = nullptr;
  const char* secondText = nullptr;
  // Covers bytes 24 to 39. Without it the reference would move from offset 40 to 24.
  std::array<uint8_t, 16> reserved{};
  Entity reference{};  // To the entity that stands for it in the model, if any does.
};
static_assert(sizeof(BimRootData) == 48);
static_assert(offsetof(BimRootData, firstText) == 8);
static_assert(offsetof(BimRootData, secondText) == 16);
static_assert(offsetof(BimRootData, reference) == 40);

}  // namespace ZR
