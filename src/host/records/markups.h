#pragma once

#include "host/records/geometry.h"

namespace ZR {

struct AnnotationSetData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpAnnotationSetGet;

  uint16_t recordSize = sizeof(AnnotationSetData);
  uint32_t annotationCount = 0;
  const Entity* annotations = nullptr;

  std::span<const Entity> Annotations() const { return HostArray(annotations, annotationCount); }
};
static_assert(sizeof(AnnotationSetData) == 16);
static_assert(offsetof(AnnotationSetData, annotationCount) == 4);
static_assert(offsetof(AnnotationSetData, annotations) == 8);

struct AnnotationItemData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpAnnotationItemGet;

  uint16_t recordSize = sizeof(AnnotationItemData);
  Entity markup{};
};
static_assert(sizeof(AnnotationItemData) == 16);
static_assert(offsetof(AnnotationItemData, markup) == 8);

struct AnnotationReferenceData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpAnnotationReferenceGet;

  uint16_t recordSize = sizeof(AnnotationReferenceData);
  uint32_t linkedItemCount = 0;
  const Entity* linkedItems = nullptr;

  std::span<const Entity> LinkedItems() const { return HostArray(linkedItems, linkedItemCount); }
};
static_assert(sizeof(AnnotationReferenceData) == 16);

// The MarkupData::type of a plain text.
inline constexpr uint32_t kTextMarkupType = 1;

struct MarkupData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpMarkupGet;

  uint16_t recordSize = sizeof(MarkupData);
  uint32_t type = 0;
  uint32_t subtype = 0;
  uint32_t leaderCount = 0;
  const Entity* leaders = nullptr;
  uint32_t linkedItemCount = 0;
  const Entity* linkedItems = nullptr;
  Entity tessellation{};

  std::span<const Entity> Leaders() const { return HostArray(leaders, leaderCount); }
  std::span<const Entity> LinkedItems() const { return HostArray(linkedItems, linkedItemCount); }
};
static_assert(sizeof(MarkupData) == 48);
static_assert(offsetof(MarkupData, type) == 4);
static_assert(offsetof(MarkupData, subtype) == 8);
static_assert(offsetof(MarkupData, leaderCount) == 12);
static_assert(offsetof(MarkupData, leaders) == 16);
static_assert(offsetof(MarkupData, linkedItemCount) == 24);
static_assert(offsetof(MarkupData, linkedItems) == 32);
static_assert(offsetof(MarkupData, tessellation) == 40);

struct LeaderData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpLeaderGet;

  uint16_t recordSize = sizeof(LeaderData);
  std::array<uint8_t, 14> reserved{};
  Entity tessellation{};
};
static_assert(sizeof(LeaderData) == 24);
static_assert(offsetof(LeaderData, tessellation) == 16);

// Filled by KVXMarkupPositionIsScreenLocation, along with the position on the screen, which runs
// from 0 to 1 each way. Nothing of that call is released.
struct MarkupPositionData {
  uint16_t recordSize = sizeof(MarkupPositionData);
  Vector2dData offset{};
  std::array<uint8_t, 16> reserved{};
};
static_assert(sizeof(MarkupPositionData) == 48);
static_assert(offsetof(MarkupPositionData, offset) == 8);

struct MarkupViewData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpViewGet;

  uint16_t recordSize = sizeof(MarkupViewData);
  uint32_t annotationCount = 0;
  const Entity* annotations = nullptr;
  Entity plane{};
  Entity displayParameters{};
  std::array<uint8_t, 1> reserved{};
  uint8_t isDefault = 0;
  uint32_t linkedItemCount = 0;
  const Entity* linkedItems = nullptr;
  uint32_t filterCount = 0;
  const Entity* filters = nullptr;

  std::span<const Entity> Annotations() const { return HostArray(annotations, annotationCount); }
  std::span<const Entity> LinkedItems() const { return HostArray(linkedItems, linkedItemCount); }
  std::span<const Entity> Filters() const { return HostArray(filters, filterCount); }
};
static_assert(sizeof(MarkupViewData) == 64);
static_assert(offsetof(MarkupViewData, annotationCount) == 4);
static_assert(offsetof(MarkupViewData, annotations) == 8);
static_assert(offsetof(MarkupViewData, plane) == 16);
static_assert(offsetof(MarkupViewData, displayParameters) == 24);
static_assert(offsetof(MarkupViewData, isDefault) == 33);
static_assert(offsetof(MarkupViewData, linkedItemCount) == 36);
static_assert(offsetof(MarkupViewData, linkedItems) == 40);
static_assert(offsetof(MarkupViewData, filterCount) == 48);
static_assert(offsetof(MarkupViewData, filters) == 56);

struct MarkupViewFlagsData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpViewGetFlags;

  uint16_t recordSize = sizeof(MarkupViewFlagsData);
  std::array<uint8_t, 6> flags{};  // Each is set when it equals 1.
  std::array<uint8_t, 2> reserved{};

  // Whether the view shows its own markups and no others.
  bool SelectsMarkups() const { return flags[1] == 1; }
};
static_assert(sizeof(MarkupViewFlagsData) == 10);
static_assert(offsetof(MarkupViewFlagsData, flags) == 2);

struct SceneDisplayParametersData {
  static constexpr auto kGetter = &HostApiTable::KVXGraphSceneDisplayParametersGet;

  uint16_t recordSize = sizeof(SceneDisplayParametersData);
  Entity camera{};
  std::array<uint8_t, 16> reserved1{};
  uint32_t clippingPlaneCount = 0;
  const Entity* clippingPlanes = nullptr;
  std::array<uint8_t, 72> reserved2{};

  std::span<const Entity> ClippingPlanes() const {
    return HostArray(clippingPlanes, clippingPlaneCount);
  }
};
static_assert(sizeof(SceneDisplayParametersData) == 120);
static_assert(offsetof(SceneDisplayParametersData, camera) == 8);
static_assert(offsetof(SceneDisplayParametersData, clippingPlaneCount) == 32);
static_assert(offsetof(SceneDisplayParametersData, clippingPlanes) == 40);

struct CameraData {
  static constexpr auto kGetter = &HostApiTable::KVXGraphCameraGet;

  uint16_t recordSize = sizeof(CameraData);
  uint8_t isOrthographic = 0;
  Vector3dData position{};
  Vector3dData target{};
  Vector3dData up{};
  double xField = 0;
  double yField = 0;
  std::array<uint8_t, 32> reserved{};
};
static_assert(sizeof(CameraData) == 152);
static_assert(offsetof(CameraData, isOrthographic) == 2);
static_assert(offsetof(CameraData, position) == 8);
static_assert(offsetof(CameraData, target) == 40);
static_assert(offsetof(CameraData, up) == 72);
static_assert(offsetof(CameraData, xField) == 104);
static_assert(offsetof(CameraData, yField) == 112);

}  // namespace ZR
