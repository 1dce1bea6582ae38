#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <utility>
#include <vector>

#include "standin/standin.h"
#include "support/host/event_recorder.h"
#include "support/host/host_test.h"
#include "traversal/created_block_list.h"
#include "traversal/visitors/cascaded_attribute_visitor.h"
#include "traversal/visitors/transformation_visitor.h"
#include "traversal/walks/model_walk.h"

namespace ZR::Testing {

// A container set up as for a conversion, with a recorder after the visitors that keep the matrices
// and the styles.
struct RecordedWalk {
  explicit RecordedWalk(uint32_t builtInVisitors = BuiltInVisitor::kTransformation |
                                                   BuiltInVisitor::kCascadedAttribute)
      : container(builtInVisitors) {
    container.SetWalkSharedPartsAgain(true);
    container.SetCreatedBlocks(&createdBlocks);
  }

  Status Walk(std::vector<Entity> roots, bool expandReferences = false) {
    const ModelFileHolder modelFile(StandIn::AddModelFile(std::move(roots)));
    return WalkModelFile(modelFile, container, expandReferences);
  }

  Status WalkItems(std::vector<Entity> items) {
    return Walk({StandIn::AddOccurrence("", StandIn::AddPart(std::move(items)))});
  }

  Status WalkSheet(Entity sheet) {
    auto& part = StandIn::AddPart({});
    part.drawingModels = {StandIn::AddDrawingModel({sheet})};
    return Walk({StandIn::AddOccurrence("", part)});
  }

  CreatedBlockList createdBlocks;
  VisitorContainer container;
  EventRecorder& recorder = container.AddVisitor(std::make_unique<EventRecorder>(container));
};

class WalkTest : public HostTest, protected RecordedWalk {};

// Gives an entity a name in the middle of an expression.
template <typename T>
T& Called(const char* name, T& named) {
  named.name = name;
  return named;
}

}  // namespace ZR::Testing
