// The markups and drawings of MeshBuilder.

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh/markup_areas.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "traversal/decoders/markup_decoder.h"

namespace ZR {
namespace {

constexpr double kMarkupScale = 1.0;

}  // namespace

bool MeshBuilder::ConvertsMarkups() const {
  return options_.convertMarkups && matrices_ && materials_;
}

// Adds one list of blocks to the current item. A known part has the mesh already, but the placement
// and the fills belong to the occurrence.
void MeshBuilder::BuildMarkupMeshes(std::span<const MarkupTessBlock> blocks, bool onScreen) {
  const MarkupContext context = {.materials = *materials_,
                                 .matrices = *matrices_,
                                 .inSheet = inSheet_,
                                 .onScreen = onScreen,
                                 .depthOffset = inView_ ? depthOffset_ : 0};
  PlaceMarkup(blocks, context, item_);
  CollectFills(blocks, context, item_);
  if (!partKnown_) markup_.Add(blocks, context);
  depthOffset_ += kDepthOffsetStep;
}

void MeshBuilder::InsertMarkup() {
  if (!markup_.NeedsInserting()) return;
  markup_.Insert(*model_, item_);
  lastMeshKey_ = item_.mesh;
}

Status MeshBuilder::EnterMarkup(const MarkupHolder& markup) {
  StartItem(markup.GetEntity());
  if (model_ == nullptr) CountMesh();
  if (model_ == nullptr || !ConvertsMarkups()) return Status::Ok;

  blocks_.clear();
  const Status status = DecodeMarkupLeaders(markup, blocks_, kMarkupScale);
  if (Failed(status)) return status;

  markup_.Start();
  BuildMarkupMeshes(blocks_, markup.IsScreenLocation());
  InsertMarkup();

  // A markup's colours are its own, whatever the occurrence.
  MarkupMaps& maps = markupMaps_[entity_];
  if (partKnown_) {
    item_.faceMaterialMap = maps.faces;
    item_.lineMaterialMap = maps.lines;
  } else {
    maps = {item_.faceMaterialMap, item_.lineMaterialMap};
  }
  return Status::Ok;
}

// Inside a group the tessellation joins the group's mesh; anywhere else it is an item by itself.
Status MeshBuilder::EnterTessMarkup(const TessMarkupHolder& tessellation) {
  if (!inGroup_) StartItem(tessellation.GetEntity());
  if (model_ == nullptr) CountMesh();
  if (model_ == nullptr || !ConvertsMarkups()) return Status::Ok;

  blocks_.clear();
  DecodeTessMarkup(tessellation, blocks_, kMarkupScale);

  if (!inGroup_) markup_.Start();
  BuildMarkupMeshes(blocks_, /*onScreen=*/false);
  if (!inGroup_) InsertMarkup();
  return Status::Ok;
}

Status MeshBuilder::EnterDrawingBlockGroup(const DrawingBlockBasicHolder& group) {
  StartItem(group.GetEntity());
  markup_.Start();
  inGroup_ = true;
  if (model_ == nullptr) CountMesh();
  if (model_ == nullptr || !ConvertsMarkups()) return Status::Ok;

  blocks_.clear();
  const Status status = DecodeRiMarkupTessellation(group, blocks_, kMarkupScale);
  if (Failed(status)) return status;

  BuildMarkupMeshes(blocks_, /*onScreen=*/false);
  return CollectPictures(group->Entities(), *materials_, item_.pictures);
}

Status MeshBuilder::LeaveDrawingBlockGroup(const DrawingBlockBasicHolder& /*group*/) {
  inGroup_ = false;
  InsertMarkup();
  return Status::Ok;
}

Status MeshBuilder::EnterDrawingSheet(const DrawingSheetHolder& /*sheet*/) {
  StartItem({});  // What a block operator draws is no part of the item before the sheet.
  inSheet_ = true;
  return Status::Ok;
}

Status MeshBuilder::LeaveDrawingSheet(const DrawingSheetHolder& /*sheet*/) {
  inSheet_ = false;
  return Status::Ok;
}

Status MeshBuilder::EnterDrawingView(const DrawingViewHolder& /*view*/) {
  inView_ = true;
  return Status::Ok;
}

Status MeshBuilder::LeaveDrawingView(const DrawingViewHolder& /*view*/) {
  inView_ = false;
  return Status::Ok;
}

}  // namespace ZR
