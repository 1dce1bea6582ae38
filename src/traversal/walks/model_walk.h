#pragma once

#include "traversal/visitor_container.h"

namespace ZR {

// Walks a whole model, depth first. Under an occurrence come its part, its sons, its annotations
// and its markup views, in that order.
//
// An item, annotation or drawing that can't be read costs only itself. The walk fails, with
// Status::Error, when the host can't give an occurrence's prototypes or an occurrence contains
// itself. The open occurrences are then left, but the model file is not.
//
// With `expandReferences` an occurrence inherits neither part nor sons: its prototype and its
// external data are walked as occurrences below it instead, each once.
[[nodiscard]] Status WalkModelFile(const ModelFileHolder& modelFile, VisitorContainer& container,
                                   bool expandReferences = false);

// Walks one occurrence as a root and returns the first failure.
[[nodiscard]] Status WalkProductOccurrence(Entity occurrence, VisitorContainer& container,
                                           bool expandReferences = false);

// Walks a part's annotations, markup views, items and drawings, in that order.
void WalkPartDefinition(const PartDefinitionHolder& part, VisitorContainer& container);

}  // namespace ZR
