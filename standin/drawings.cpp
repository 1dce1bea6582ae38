/*
 * Turns the objects of a drawing into API records and offers builders that set such objects up. A
 * model lists sheets, sheets list views and blocks, and blocks list entities, each by entity, so a
 * caller walks down the drawing with one getter call per object. Plain values are copied into the
 * record, while lists go out through a Loan. Blocks can also be created through the API from a
 * caller's own record.
 */
#include "standin/drawings.h"

#include "host/records/drawings.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeModel(const DrawingModel& model, DrawingModelData& record, Loan& loan) {
  loan.Array(record.sheets, record.sheetCount, model.sheets);
}

void DescribeFormat(const SheetFormat& format, DrawingSheetFormatData& record) {
  record.size = format.size.ToRecord();
}

// The sheet reports its own size and leaves the format's to DescribeFormat. The two are separate
// fields, so code that changes one has to keep the other in step.
void DescribeSheet(const DrawingSheet& sheet, DrawingSheetData& record, Loan& loan) {
  record.format = sheet.format;
  record.hasFrame = sheet.hasFrame;
  record.size = sheet.size.ToRecord();
  record.referencePoint = sheet.referencePoint.ToRecord();
  record.scale = sheet.scale;
  record.backgroundBlock = sheet.backgroundBlock;
  loan.Array(record.blocks, record.blockCount, sheet.blocks);
  loan.Array(record.views, record.viewCount, sheet.views);
}

void DescribeView(const DrawingView& view, DrawingViewData& record, Loan& loan) {
  record.origin = view.origin.ToRecord();
  record.position = view.position.ToRecord();
  record.angle = view.angle;
  record.scale = view.scale;
  // The background block has a field of its own and isn't added to the list of blocks.
  record.backgroundBlock = view.backgroundBlock;
  loan.Array(record.blocks, record.blockCount, view.blocks);
}

void DescribeBlock(const DrawingBlock& block, DrawingBlockBasicData& record, Loan& loan) {
  loan.Array(record.entities, record.entityCount, block.entities);
  loan.Array(record.markups, record.markupCount, block.markups);
  loan.Array(record.subBlocks, record.subBlockCount, block.subBlocks);
}

// The spans point into the caller's record, so the block needs lists of its own. Only the
// references are copied, not the entities they name.
std::vector<Entity> Copy(std::span<const Entity> entities) {
  return {entities.begin(), entities.end()};
}

void CreateBlock(const DrawingBlockBasicData* data, Entity* out) {
  const DrawingBlockBasicData& record = Checked(data);
  Entity& entity = Required(out);
  auto block = std::make_unique<DrawingBlock>();
  block->entities = Copy(record.Entities());
  block->markups = Copy(record.Markups());
  block->subBlocks = Copy(record.SubBlocks());
  // The entity is handed out last, once the block is complete. If a step before this throws, the
  // unique_ptr frees the block.
  entity = Create(std::move(block));
}

void DescribeOperator(const DrawingOperator& block, DrawingBlockOperatorData& record, Loan& loan) {
  loan.Array(record.markups, record.markupCount, block.markups);
  loan.Array(record.subEntities, record.subEntityCount, block.subEntities);
}

void DescribePicture(const DrawingPicture& picture, DrawingPictureData& record) {
  // The picture goes out as an index rather than an entity, and as kNoIndex if none was set.
  record.pictureIndex = picture.picture;
  record.position = picture.position.ToRecord();
  record.extent = picture.extent.ToRecord();
}

const Exports exports{
    Getter<DescribeModel>(),   Getter<DescribeFormat>(),
    Getter<DescribeSheet>(),   Getter<DescribeView>(),
    Getter<DescribeBlock>(),   Getter<DescribeOperator>(),
    Getter<DescribePicture>(), Function<&Api::KVXDrawingBlockBasicCreate, CreateBlock>(),
};

}  // namespace

void DrawingBlock::Tessellate(const TessellationParameters&) {
  // With no entity or several, the tessellation stays as it was. Otherwise the block shares the
  // entity's tessellation instead of making a new one, which is why the parameters don't matter.
  // Pictures qualify as well, since they derive from DrawingEntity.
  if (entities.size() == 1) tessellation = Get<DrawingEntity>(entities.front()).tessellation;
}

DrawingEntity& AddDrawingEntity(Entity tessellation, std::optional<Graphics> graphics) {
  auto& entity = Add<DrawingEntity>();
  entity.tessellation = tessellation;
  entity.graphics = graphics;
  return entity;
}

// Give exactly one entity if the block is to be tessellated.
DrawingBlock& AddDrawingBlock(std::vector<Entity> entities) {
  auto& block = Add<DrawingBlock>();
  block.entities = std::move(entities);
  return block;
}

DrawingModel& AddDrawingModel(std::vector<Entity> sheets) {
  auto& model = Add<DrawingModel>();
  model.sheets = std::move(sheets);
  return model;
}

DrawingSheet& AddFramedSheet(Text name, Point2 size) {
  // Each call makes a format of its own, so changing it later affects no other sheet. It gets no
  // name, unlike the sheet.
  auto& format = Add<SheetFormat>();
  format.size = size;
  auto& sheet = Add<DrawingSheet>(std::move(name));
  sheet.format = format;
  sheet.hasFrame = true;
  sheet.size = size;
  return sheet;
}

}  // namespace ZR::StandIn
