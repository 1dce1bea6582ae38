#pragma once

#include "host/records/record.h"

namespace ZR {

// Also read from a markup's linked item, which is a kind of entity reference.
struct EntityReferenceData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscEntityReferenceGet;

  uint16_t recordSize = sizeof(EntityReferenceData);
  Entity entity{};
  Entity coordinateSystem{};
};
static_assert(sizeof(EntityReferenceData) == 24);
static_assert(offsetof(EntityReferenceData, entity) == 8);
static_assert(offsetof(EntityReferenceData, coordinateSystem) == 16);

// Read from a reference on topology, or from an entity reference that names one.
struct ReferenceOnTopologyData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscReferenceOnTopologyGet;

  uint16_t recordSize = sizeof(ReferenceOnTopologyData);
  EntityType topologyType{};  // Face, Edge or CoEdge.
  Entity brepData{};
  uint32_t indexCount = 0;
  const uint32_t* indices = nullptr;  // The face; for an edge or coedge then its loop and coedge.

  std::span<const uint32_t> Indices() const { return HostArray(indices, indexCount); }
};
static_assert(sizeof(ReferenceOnTopologyData) == 32);
static_assert(offsetof(ReferenceOnTopologyData, topologyType) == 4);
static_assert(offsetof(ReferenceOnTopologyData, brepData) == 8);
static_assert(offsetof(ReferenceOnTopologyData, indices) == 24);

// Read from a reference on a coordinate-system item, or from an entity reference that names one.
struct ReferenceOnCsysItemData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscReferenceOnCsysItemGet;

  uint16_t recordSize = sizeof(ReferenceOnCsysItemData);
  Entity coordinateSystem{};
  std::array<uint8_t, 8> reserved{};
};
static_assert(sizeof(ReferenceOnCsysItemData) == 24);

struct LinkedItemData {
  static constexpr auto kGetter = &HostApiTable::KVXMiscMarkupLinkedItemGet;

  uint16_t recordSize = sizeof(LinkedItemData);
  Entity targetOccurrence{};
  Entity secondOccurrence{};
};
static_assert(sizeof(LinkedItemData) == 24);
static_assert(offsetof(LinkedItemData, targetOccurrence) == 8);
static_assert(offsetof(LinkedItemData, secondOccurrence) == 16);

}  // namespace ZR
