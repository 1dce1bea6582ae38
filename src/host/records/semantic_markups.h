#pragma once

#include "host/records/record.h"

namespace ZR {

struct MarkupTextData {
  static constexpr auto kGetter = &HostApiTable::KVXMarkupTextGet;

  uint16_t recordSize = sizeof(MarkupTextData);
  std::array<uint8_t, 38> reserved1{};
  int32_t frameType = 0;
  uint32_t alignment = 0;
  std::array<uint8_t, 16> reserved2{};
};
static_assert(sizeof(MarkupTextData) == 64);
static_assert(offsetof(MarkupTextData, frameType) == 40);
static_assert(offsetof(MarkupTextData, alignment) == 44);

struct MarkupRichTextData {
  static constexpr auto kGetter = &HostApiTable::KVXMarkupRichTextGet;

  uint16_t recordSize = sizeof(MarkupRichTextData);
  std::array<uint8_t, 38> reserved1{};
  int32_t frameType = 0;
  uint32_t alignment = 0;
  std::array<uint8_t, 8> reserved2{};
};
static_assert(sizeof(MarkupRichTextData) == 56);
static_assert(offsetof(MarkupRichTextData, frameType) == 40);
static_assert(offsetof(MarkupRichTextData, alignment) == 44);

// A run of plain text, or one symbol. It is fetched by an iterator from KVXMkpRTFFieldCreate, which
// each fetch moves on; after the last field the fetch fails.
struct RichTextFieldData {
  static constexpr auto kGetter = &HostApiTable::KVXMkpRTFFieldGet;
  static constexpr int32_t kNoSymbol = 0;

  uint16_t recordSize = sizeof(RichTextFieldData);
  const char* text = nullptr;
  std::array<uint8_t, 8> reserved1{};
  int32_t symbol = kNoSymbol;
  std::array<uint8_t, 20> reserved2{};
};
static_assert(sizeof(RichTextFieldData) == 48);
static_assert(offsetof(RichTextFieldData, text) == 8);
static_assert(offsetof(RichTextFieldData, symbol) == 24);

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

// The tolerances of a dimension and the rich texts around its value.
struct DimensionValueData {
  static constexpr auto kGetter = &HostApiTable::KVXMDDimensionValueGet;

  uint16_t recordSize = sizeof(DimensionValueData);
  std::array<uint8_t, 38> reserved1{};
  double upperTolerance = 0;
  double lowerTolerance = 0;
  std::array<uint8_t, 16> reserved2{};
  const char* textBefore = nullptr;
  const char* textAfter = nullptr;
  const char* textAbove = nullptr;
  const char* textBelow = nullptr;
  std::array<uint8_t, 8> reserved3{};
  Entity format{};
  std::array<uint8_t, 32> reserved4{};
};
static_assert(sizeof(DimensionValueData) == 152);
static_assert(offsetof(DimensionValueData, upperTolerance) == 40);
static_assert(offsetof(DimensionValueData, lowerTolerance) == 48);
static_assert(offsetof(DimensionValueData, textBefore) == 72);
static_assert(offsetof(DimensionValueData, textAfter) == 80);
static_assert(offsetof(DimensionValueData, textAbove) == 88);
static_assert(offsetof(DimensionValueData, textBelow) == 96);
static_assert(offsetof(DimensionValueData, format) == 112);

enum class DimensionUnitKind : uint32_t { Length = 1, Angle = 4 };

struct DimensionValueFormatData {
  static constexpr auto kGetter = &HostApiTable::KVXMDDimensionValueFormatGet;

  uint16_t recordSize = sizeof(DimensionValueFormatData);
  std::array<uint8_t, 14> reserved1{};
  DimensionUnitKind unitKind{};
  std::array<uint8_t, 212> reserved2{};
};
static_assert(sizeof(DimensionValueFormatData) == 232);
static_assert(offsetof(DimensionValueFormatData, unitKind) == 16);

}  // namespace ZR
