#pragma once

#include <cstddef>

#include "base/byte_writer.h"
#include "store/compression.h"
#include "store/tables/entries.h"
#include "zr/base/box.h"

// The files that stream preparation fills: the blobs of meshes and images, their two tables of
// contents, and the bounding tree. The writers throw as ModelFile::Append does.

namespace ZR::Store {

class File;
class FileSystem;
class ModelImpl;
class Path;

// A longer blob is stored as a 'Z' block, where that makes it shorter.
inline constexpr size_t kLargestRawBlob = 32768;

// Stores a blob, lists it in `mesh.levels` and adds it to `mesh.streamSizeKiB`. The new size goes
// into the digest, so the model becomes dirty.
void AppendStreamMeshBlob(ModelImpl& model, MeshEntry& mesh, MeshBlobKind kind, ByteSpan blob,
                          CompressionMode mode, ByteWriter& scratch);

// Stores a blob and lists it in `image.levels`.
void AppendStreamImageBlob(ModelImpl& model, ImageEntry& image, ImageBlobKind kind,
                           ImageDataFormat format, ByteSpan blob, bool mayCompress,
                           CompressionMode mode, ByteWriter& scratch);

// Appends the entry's list of blobs to the table of contents. It takes the place of any list that
// was written for the same key before.
void WriteStreamMeshToc(ModelImpl& model, const MeshEntry& mesh);
void WriteStreamImageToc(ModelImpl& model, const ImageEntry& image);

// Gives the model's entries their lists of blobs back, and revokes the lists of keys that the model
// does not have. Throws "Unable to open file: ", "File corrupt: " and "Unexpected code: ".
void ReadStreamMeshToc(ModelImpl& model);
void ReadStreamImageToc(ModelImpl& model);

// For a new model in a directory where an earlier one was prepared but left no digest. Throws
// "Unable to remove: ".
void RemoveStreamTocs(ModelImpl& model);

// The root box of a bounding-tree file. False, with an empty box, when the file holds none.
bool ReadStreamBoundingBox(File& file, Box3f& box);

// The same for a model that need not be open: the one in `directory`, or else in the bundle of
// that name, with or without ".zrz". The box is empty when there is none to read.
Box3f ReadStoredModelBox(FileSystem& fileSystem, const Path& directory);

}  // namespace ZR::Store
