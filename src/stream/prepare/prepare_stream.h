#pragma once

#include "store/compression.h"

namespace ZR::Store {

class ModelImpl;

// Makes all that a stream copies from a model: the blobs of its images and meshes, and its bounding
// tree, which is read if it was stored before. Does nothing when the model has its tree. A model
// without instances gets neither a tree nor mesh blobs, and nothing is written to a read-only one.
//
// `quiet` drops the closing message. Throws, each with a path, "Unable to open file: ",
// "Unable to write data: " and "File corrupt: "; a later call takes the work up again.
void BuildStreamData(ModelImpl& model, bool quiet, CompressionMode mode);

// The body of Model::PrepareStream: also writes the digest, and refuses a read-only model.
void PrepareStream(ModelImpl& model, CompressionMode mode);

}  // namespace ZR::Store
