#pragma once

// The walks of 2D drawings. No failure inside one block keeps any other from being walked.

#include "traversal/visitor_container.h"

namespace ZR {

void WalkDrawingModel(const DrawingModelHolder& drawing, VisitorContainer& container);

// Walks the sheet's background, its blocks, and then its views with their background and blocks.
void WalkDrawingSheet(const DrawingSheetHolder& sheet, VisitorContainer& container);

// Walks a basic block or a block operator, and passes over anything else.
void WalkDrawingEntity(const DrawingEntityHolder& entity, VisitorContainer& container);

// Makes a group block of each run of entities with the same graphics index and walks those, then
// the sub-blocks, then the markups. The new blocks go to the container's list of created blocks;
// without one they are deleted once walked.
void WalkDrawingBlockBasic(const DrawingBlockBasicHolder& block, VisitorContainer& container);

// Reports each entity of the group as a new block of its own, with its tessellation. That takes a
// list of created blocks and a "CascadedAttribute" visitor in the container.
void WalkDrawingBlockGroup(const DrawingBlockBasicHolder& group, VisitorContainer& container);

// Walks the operator's tessellation and, unless that fails, its sub-entities and its markups.
Status WalkDrawingBlockOperator(const DrawingBlockOperatorHolder& block,
                                VisitorContainer& container);

}  // namespace ZR
