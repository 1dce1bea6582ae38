#pragma once

// B-rep models that stand round the third axis of a placement.

#include "standin/items.h"

namespace ZR::StandIn {

// These two have their side, their bottom and their top as faces, and the two rims as edges.
BrepModel& AddCylinder(const Placement& placement, double radius, double height);
BrepModel& AddCone(const Placement& placement, double bottomRadius, double topRadius,
                   double height);

// These two have one face and no edge.
BrepModel& AddSphere(const Placement& placement, double radius);
BrepModel& AddTorus(const Placement& placement, double radius, double tubeRadius);

}  // namespace ZR::StandIn
