// The host's curves and surfaces as the descriptors that a viewer measures with. `scale` is the
// number of model units to a unit of theirs. What the host can't give has no descriptor.

#pragma once

#include <optional>

#include "convert/structure/tree/brep_descriptor.h"
#include "host/records/geometry.h"

namespace ZR {

// `reversed` turns the normal of a plane round.
std::optional<FaceDescriptor> DescribeSurface(Entity surface, bool reversed, double scale);

// Over the interval, or without one over the whole curve.
std::optional<EdgeDescriptor> DescribeCurve(Entity curve, const IntervalData* interval,
                                            double scale);

// For an edge that has no curve in space: it is measured on the first face that uses it, which the
// item's manager of topology owners finds.
std::optional<EdgeDescriptor> DescribeEdgeOnFace(Entity owners, Entity edge, double scale);

}  // namespace ZR
