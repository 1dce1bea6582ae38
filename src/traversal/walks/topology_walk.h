#pragma once

// The walks of a body's topology. They stop at the first failure, leave what is open and return it.

#include "traversal/visitor_container.h"

namespace ZR {

// Reports nothing when the body or its context can't be read.
Status WalkBrepData(const BrepDataHolder& brepData, VisitorContainer& container);

Status WalkShell(const ShellHolder& shell, VisitorContainer& container);

// A container hears of each edge once, inside the first coedge that leads to it.
Status WalkLoop(const LoopHolder& loop, VisitorContainer& container);

// Enters the vertex at each end, be it the same one. Vertices are not left.
Status WalkEdge(const EdgeHolder& edge, VisitorContainer& container);

void WalkSingleWireBody(const SingleWireBodyHolder& body, VisitorContainer& container);

}  // namespace ZR
