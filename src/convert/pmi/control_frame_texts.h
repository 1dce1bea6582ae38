#pragma once

#include <cstddef>

#include "convert/pmi/pmi_text_list.h"
#include "host/records/control_frames.h"

namespace ZR {

// Adds what each row of a feature control frame says. The titles of a row begin with its place,
// counted from 1: "Frame2/Row1/" for the first row when `frameIndex` is 1. What the host fails to
// read leaves a pair that says so.
void FeatureControlFrameRows(const FeatureControlFrameData& frame, PmiTextList& list,
                             size_t frameIndex);

}  // namespace ZR
