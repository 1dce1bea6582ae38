#pragma once

#include "host/records/geometry.h"

namespace ZR {

struct DrawingModelData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingModelGet;

  uint16_t recordSize = sizeof(DrawingModelData);
  uint32_t sheetCount = 0;
  const Entity* sheets = nullptr;
  std::array<uint8_t, 8> reserved{};

  std::span<const Entity> Sheets() const { return HostArray(sheets, sheetCount); }
};
static_assert(sizeof(DrawingModelData) == 24);
static_assert(offsetof(DrawingModelData, sheetCount) == 4);
static_assert(offsetof(DrawingModelData, sheets) == 8);

struct DrawingSheetFormatData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingSheetFormatGet;

  uint16_t recordSize = sizeof(DrawingSheetFormatData);
  std::array<uint8_t, 14> reserved{};
  Vector2dData size{};
};
static_assert(sizeof(DrawingSheetFormatData) == 40);
static_assert(offsetof(DrawingSheetFormatData, size) == 16);

struct DrawingSheetData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingSheetGet;

  uint16_t recordSize = sizeof(DrawingSheetData);
  Entity format{};
  Vector2dData size{};
  Vector2dData referencePoint{};
  double scale = 0;
  uint8_t hasFrame = 0;
  Entity backgroundBlock{};
  uint32_t blockCount = 0;
  const Entity* blocks = nullptr;
  uint32_t viewCount = 0;
  const Entity* views = nullptr;

  std::span<const Entity> Blocks() const { return HostArray(blocks, blockCount); }
  std::span<const Entity> Views() const { return HostArray(views, viewCount); }
};
static_assert(sizeof(DrawingSheetData) == 120);
static_assert(offsetof(DrawingSheetData, format) == 8);
static_assert(offsetof(DrawingSheetData, size) == 16);
static_assert(offsetof(DrawingSheetData, referencePoint) == 40);
static_assert(offsetof(DrawingSheetData, hasFrame) == 72);
static_assert(offsetof(DrawingSheetData, backgroundBlock) == 80);
static_assert(offsetof(DrawingSheetData, blockCount) == 88);
static_assert(offsetof(DrawingSheetData, blocks) == 96);
static_assert(offsetof(DrawingSheetData, viewCount) == 104);
static_assert(offsetof(DrawingSheetData, views) == 112);

struct DrawingViewData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingViewGet;

  uint16_t recordSize = sizeof(DrawingViewData);
  std::array<uint8_t, 14> reserved1{};
  Vector2dData origin{};
  Vector2dData position{};
  double angle = 0;  // In radians.
  double scale = 0;
  std::array<uint8_t, 16> reserved2{};
  Entity backgroundBlock{};
  uint32_t blockCount = 0;
  const Entity* blocks = nullptr;
  std::array<uint8_t, 16> reserved3{};

  std::span<const Entity> Blocks() const { return HostArray(blocks, blockCount); }
};
static_assert(sizeof(DrawingViewData) == 136);
static_assert(offsetof(DrawingViewData, origin) == 16);
static_assert(offsetof(DrawingViewData, position) == 40);
static_assert(offsetof(DrawingViewData, backgroundBlock) == 96);
static_assert(offsetof(DrawingViewData, blockCount) == 104);
static_assert(offsetof(DrawingViewData, blocks) == 112);

struct DrawingBlockBasicData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingBlockBasicGet;

  uint16_t recordSize = sizeof(DrawingBlockBasicData);
  uint32_t entityCount = 0;
  const Entity* entities = nullptr;
  uint32_t markupCount = 0;
  const Entity* markups = nullptr;
  uint32_t subBlockCount = 0;
  const Entity* subBlocks = nullptr;

  std::span<const Entity> Entities() const { return HostArray(entities, entityCount); }
  std::span<const Entity> Markups() const { return HostArray(markups, markupCount); }
  std::span<const Entity> SubBlocks() const { return HostArray(subBlocks, subBlockCount); }
};
static_assert(sizeof(DrawingBlockBasicData) == 48);
static_assert(offsetof(DrawingBlockBasicData, entityCount) == 4);
static_assert(offsetof(DrawingBlockBasicData, entities) == 8);
static_assert(offsetof(DrawingBlockBasicData, markupCount) == 16);
static_assert(offsetof(DrawingBlockBasicData, markups) == 24);
static_assert(offsetof(DrawingBlockBasicData, subBlockCount) == 32);
static_assert(offsetof(DrawingBlockBasicData, subBlocks) == 40);

struct DrawingBlockOperatorData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingBlockOperatorGet;

  uint16_t recordSize = sizeof(DrawingBlockOperatorData);
  std::array<uint8_t, 30> reserved{};
  uint32_t markupCount = 0;
  const Entity* markups = nullptr;
  uint32_t subEntityCount = 0;
  const Entity* subEntities = nullptr;

  std::span<const Entity> Markups() const { return HostArray(markups, markupCount); }
  std::span<const Entity> SubEntities() const { return HostArray(subEntities, subEntityCount); }
};
static_assert(sizeof(DrawingBlockOperatorData) == 64);
static_assert(offsetof(DrawingBlockOperatorData, markupCount) == 32);
static_assert(offsetof(DrawingBlockOperatorData, markups) == 40);
static_assert(offsetof(DrawingBlockOperatorData, subEntityCount) == 48);
static_assert(offsetof(DrawingBlockOperatorData, subEntities) == 56);

struct DrawingPictureData {
  static constexpr auto kGetter = &HostApiTable::KVXDrawingPictureGet;

  uint16_t recordSize = sizeof(DrawingPictureData);
  uint32_t pictureIndex = 0;
  Vector2dData position{};
  Vector2dData extent{};
};
static_assert(sizeof(DrawingPictureData) == 56);
static_assert(offsetof(DrawingPictureData, pictureIndex) == 4);
static_assert(offsetof(DrawingPictureData, position) == 8);
static_assert(offsetof(DrawingPictureData, extent) == 32);

}  // namespace ZR
