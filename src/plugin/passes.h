#pragma once

#include <string_view>
#include <vector>

#include "base/logger.h"
#include "convert/structure/id_record.h"
#include "host/records/structure.h"
#include "plugin/conversion_options.h"
#include "zr/base/box.h"
#include "zr/store/model.h"

namespace ZR {

// The host model that is to be converted, and what is known of where it came from.
struct ConversionInput {
  Entity modelFile;
  std::string_view fileName;
  FileFormat fileFormat = FileFormat::Unknown;
  Entity prcWriteHelper;  // null unless the entities were given PRC identifiers
};

// Fills `model` in two walks of the host model: the first stores matrices, materials, meshes and
// instances, the second the model-structure tree. Then it sets the default view. The sink must have
// a logger; `idRecords` may be null. Throws when a walk fails, and passes on what the store throws.
void RunConversionPipeline(const ConversionInput& input, const ConversionOptions& options,
                           LoggerMessageSink& sink, Store::Model& model,
                           std::vector<IdRecord>* idRecords);

// An orthographic camera that sees all of `box`: down the z axis with `plainOrientation`, as suits
// a drawing, and otherwise obliquely. For an empty box it is all zeros, and so has no projection.
Store::ViewCamera ComputeDefaultCamera(const Box3d& box, bool plainOrientation);

}  // namespace ZR
