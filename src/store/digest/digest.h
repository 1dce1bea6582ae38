#pragma once

// The digest is the file that holds all tables of a model. It is always read and written whole.

namespace ZR::Store {

class ModelImpl;

// Writes what was appended to the model's files, then the digest, and clears the dirty flag. The
// previous digest stays on disk until the new one is complete, so that neither a failure nor a
// killed process can lose both. Throws "Attempted to modify a read only model.", and with a path
// "Unable to rename: ", "Unable to open file: ", "Unable to write data: " and "Unable to remove: ".
void WriteDigest(ModelImpl& model);

// Fills the empty tables of a model from its digest and its tables of contents. An empty digest is
// that of a new model, which becomes dirty and loses any tables of contents that lie about. Throws,
// with a path, "Unable to open file: ", "Unable to remove: ", "Version mismatched: ",
// "File corrupt: ", "Unexpected code: " and "Outdated includes found: ".
void ReadDigest(ModelImpl& model);

}  // namespace ZR::Store
