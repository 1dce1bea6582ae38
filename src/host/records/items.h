#pragma once

#include "host/records/geometry.h"

namespace ZR {

// What every representation item has. Drawing blocks have it too.
struct RepresentationItemData {
  static constexpr auto kGetter = &HostApiTable::KVXRiRepresentationItemGet;

  uint16_t recordSize = sizeof(RepresentationItemData);
  Entity tessellation{};
  Entity coordinateSystem{};
};
static_assert(sizeof(RepresentationItemData) == 24);
static_assert(offsetof(RepresentationItemData, tessellation) == 8);

struct RiBrepModelData {
  static constexpr auto kGetter = &HostApiTable::KVXRiBrepModelGet;

  uint16_t recordSize = sizeof(RiBrepModelData);
  Entity brepData{};
};
static_assert(sizeof(RiBrepModelData) == 16);
static_assert(offsetof(RiBrepModelData, brepData) == 8);

struct RiPolyBrepModelData {
  static constexpr auto kGetter = &HostApiTable::KVXRiPolyBrepModelGet;

  uint16_t recordSize = sizeof(RiPolyBrepModelData);
  uint8_t isClosed = 0;
};
static_assert(sizeof(RiPolyBrepModelData) == 4);

struct RiCurveData {
  static constexpr auto kGetter = &HostApiTable::KVXRiCurveGet;

  uint16_t recordSize = sizeof(RiCurveData);
  Entity wireBody{};
};
static_assert(sizeof(RiCurveData) == 16);
static_assert(offsetof(RiCurveData, wireBody) == 8);

struct RiPointSetData {
  static constexpr auto kGetter = &HostApiTable::KVXRiPointSetGet;

  uint16_t recordSize = sizeof(RiPointSetData);
  uint32_t pointCount = 0;
  const Vector3dData* points = nullptr;

  std::span<const Vector3dData> Points() const { return HostArray(points, pointCount); }
};
static_assert(sizeof(RiPointSetData) == 16);

struct RiSetData {
  static constexpr auto kGetter = &HostApiTable::KVXRiSetGet;

  uint16_t recordSize = sizeof(RiSetData);
  uint32_t itemCount = 0;
  const Entity* items = nullptr;

  std::span<const Entity> Items() const { return HostArray(items, itemCount); }
};
static_assert(sizeof(RiSetData) == 16);
static_assert(offsetof(RiSetData, itemCount) == 4);
static_assert(offsetof(RiSetData, items) == 8);

struct RiCoordinateSystemData {
  static constexpr auto kGetter = &HostApiTable::KVXRiCoordinateSystemGet;

  uint16_t recordSize = sizeof(RiCoordinateSystemData);
  Entity transformation{};
};
static_assert(sizeof(RiCoordinateSystemData) == 16);
static_assert(offsetof(RiCoordinateSystemData, transformation) == 8);

}  // namespace ZR
