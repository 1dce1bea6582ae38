#pragma once

#include "host/records/record.h"

namespace ZR {

struct MarkupDatumData {
  static constexpr auto kGetter = &HostApiTable::KVXMarkupDatumGet;

  uint16_t recordSize = sizeof(MarkupDatumData);
  const char* upperText = nullptr;
  const char* lowerText = nullptr;
  uint8_t isTarget = 0;
  uint8_t isDiameter = 0;
  uint8_t isIndividual = 0;
  std::array<uint8_t, 45> reserved{};
};
static_assert(sizeof(MarkupDatumData) == 72);
static_assert(offsetof(MarkupDatumData, upperText) == 8);
static_assert(offsetof(MarkupDatumData, lowerText) == 16);
static_assert(offsetof(MarkupDatumData, isTarget) == 24);
static_assert(offsetof(MarkupDatumData, isDiameter) == 25);
static_assert(offsetof(MarkupDatumData, isIndividual) == 26);

struct MarkupGdtData {
  static constexpr auto kGetter = &HostApiTable::KVXMarkupGDTGet;

  uint16_t recordSize = sizeof(MarkupGdtData);
  std::array<uint8_t, 38> reserved1{};
  uint32_t frameCount = 0;
  const Entity* frames = nullptr;
  std::array<uint8_t, 8> reserved2{};

  std::span<const Entity> Frames() const { return HostArray(frames, frameCount); }
};
static_assert(sizeof(MarkupGdtData) == 64);
static_assert(offsetof(MarkupGdtData, frameCount) == 40);
static_assert(offsetof(MarkupGdtData, frames) == 48);

struct MarkupDimensionData {
  static constexpr auto kGetter = &HostApiTable::KVXMarkupDimensionGet;

  uint16_t recordSize = sizeof(MarkupDimensionData);
  uint32_t type = 0;
  Entity dimensionValue{};
  std::array<uint8_t, 16> reserved1{};
  double value = 0;
  int32_t symbol = 0;
  int32_t additionalSymbol = 0;
  const char* suffix = nullptr;
  const char* prefix = nullptr;
  std::array<uint8_t, 24> reserved2{};
  UnreadRecord<32> unread{};
  std::array<uint8_t, 40> reserved3{};
};
static_assert(sizeof(MarkupDimensionData) == 160);
static_assert(offsetof(MarkupDimensionData, type) == 4);
static_assert(offsetof(MarkupDimensionData, dimensionValue) == 8);
static_assert(offsetof(MarkupDimensionData, value) == 32);
static_assert(offsetof(MarkupDimensionData, symbol) == 40);
static_assert(offsetof(MarkupDimensionData, additionalSymbol) == 44);
static_assert(offsetof(MarkupDimensionData, suffix) == 48);
static_assert(offsetof(MarkupDimensionData, prefix) == 56);
static_assert(offsetof(MarkupDimensionData, unread) == 88);

}  // namespace ZR
