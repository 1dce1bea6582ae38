/*
 * Prepares a model in a fixed order: the stream files are opened, the images are optimized, and,
 * if there are instances, the meshes are packed, the instances measured and the bounding tree
 * built. The tree also marks the work as finished: a model that holds one is passed over, and one
 * that was stored earlier replaces packing and measuring. The steps share their results through
 * the model's tables, where packing leaves the level sizes that measuring adds up. PrepareStream
 * wraps this for writable models and writes the digest if the model is still dirty.
 */
#include "stream/prepare/prepare_stream.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/report.h"
#include "base/stopwatch.h"
#include "store/digest/digest.h"
#include "store/files/file_errors.h"
#include "store/model_impl.h"
#include "stream/bounding/tree_builder.h"
#include "stream/bounding/tree_records.h"
#include "stream/geometry.h"
#include "stream/prepare/stream_images.h"
#include "stream/prepare/stream_meshes.h"
#include "stream/scene/mesh_lookup.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

// A prepared model has all four, also those that stay empty.
void CreateStreamFiles(ModelFiles& files) {
  for (ModelFile* file :
       {&files.streamMeshes, &files.streamMeshesToc, &files.streamImages, &files.streamImagesToc}) {
    file->Open();
  }
}

void OptimizeImages(ModelImpl& model, CompressionMode mode, const Stopwatch& stopwatch) {
  ImageTable& images = model.Tables().images;
  if (images.empty()) return;
  // One work object serves the whole loop, so its buffers are reused from image to image.
  ImageWork work;
  for (auto [key, image] : images) {
    if (!image.IsDuplicate()) OptimizeStreamImage(model, image, work, mode);
  }
  Report(model.Sink(), "Optimized {} stream {} in {} ms.", images.size(),
         images.size() == 1 ? "image" : "images", stopwatch.Milliseconds());
}

void PackMeshes(ModelImpl& model, CompressionMode mode) {
  MeshWork work;
  for (auto [key, entry] : model.Tables().meshes) {
    MeshEntry* mesh = entry.AsMesh();
    if (mesh != nullptr && !mesh->IsDerived()) PackStreamMesh(model, *mesh, work, mode);
  }
}

// In KiB as stored, and at least 1. None for a mesh without a blob.
std::optional<uint32_t> StreamWeight(const MeshEntry& mesh) {
  // Stays unset until a usable level is found, which keeps "no blob" apart from a small sum.
  // Levels of 1500 and 1600 bytes give 3100 / 1024 = 3; a sum of 500 gives 0 and is raised to 1.
  std::optional<uint64_t> bytes;
  for (const MeshBlobEntry& level : mesh.levels) {
    if (level.IsUsable()) bytes = bytes.value_or(0) + level.size;
  }
  if (!bytes) return std::nullopt;
  return std::max(1u, static_cast<uint32_t>(*bytes / 1024));
}

// Gives the instance its box and weight, unless it lacks mesh data or a matrix.
void MeasureInstance(const ModelTables& tables, InstanceEntry& instance) {
  const MeshEntry* mesh = FindFirstMesh(tables, instance);
  const Matrix3x4* instanceMatrix = tables.matrices.Find(instance.matrix);
  if (mesh == nullptr || instanceMatrix == nullptr) return;

  Matrix3x4 transform = *instanceMatrix;
  // A derived mesh is measured with the box of its base mesh, so its own matrix has to go into the
  // transform as well. The identity needs no lookup.
  if (mesh->IsDerived() && mesh->matrix != kIdentityMatrix) {
    const Matrix3x4* derivation = tables.matrices.Find(mesh->matrix);
    if (derivation == nullptr) return;
    transform = ComposeTransforms(*derivation, transform);
  }
  const MeshEntry& base = ResolveBaseMesh(tables, *mesh);
  // Without a weight the box stays unset too, and BuildBoundingTree then leaves the instance out
  // of the tree.
  if (const std::optional<uint32_t> weight = StreamWeight(base)) {
    instance.streamWeight = *weight;
    instance.box = TransformBox(transform, base.box);
  }
}

std::unique_ptr<BoundingTree> BuildBoundingTree(ModelTables& tables) {
  auto tree = std::make_unique<BoundingTree>();
  BoundingTreeNode& root = tree->root;
  for (auto [key, instance] : tables.instances) {
    // A box that is already valid is kept together with its weight; only the others are measured.
    if (!instance.box.IsValid()) MeasureInstance(tables, instance);
    UniteBox(root.box, instance.box);
  }
  // A second pass, because the root's box is complete only after the first one. Instances that
  // could not be measured are skipped.
  for (auto [key, instance] : tables.instances) {
    if (instance.box.IsValid()) root.Insert(instance);
  }
  root.Merge();
  BoundingTreeBuilder::Build(root);
  root.Merge();
  return tree;
}

Path BoundingTreePath(const ModelImpl& model) {
  return model.Directory() / Path(kStreamBoundingFileName);
}

void StoreBoundingTree(ModelImpl& model, const BoundingTree& tree) {
  // No mesh is packed for a model whose tree is stored, so the blobs must reach the disk first.
  // So must the digest: a tree that names instances which it lacks is taken for a damaged one.
  if (model.IsDirty()) WriteDigest(model);
  model.Files().Flush();
  const FileHandle file = model.GetFileSystem().NewFile(BoundingTreePath(model));
  CreateOrThrow(*file, model.Sink());
  WriteBoundingTreeFile(tree, *file, model.Sink());
  CloseOrThrow(*file, model.Sink());
  // Reached only if nothing above has thrown, so a tree that was written in part is not marked as
  // stored.
  model.MarkBoundingTreeStored();
}

// Null for an empty file, which is what a process leaves that was killed while storing its tree.
std::unique_ptr<BoundingTree> LoadBoundingTree(ModelImpl& model) {
  FileHandle file = model.GetFileSystem().NewEmptyFile();
  model.Location().OpenFile(file, kStreamBoundingFileName);
  // Only a file that is open and empty counts as an interrupted store. In other cases the reader
  // decides, and a null result from it is reported as corruption.
  if (file->IsOpen() && file->Size() == 0) return nullptr;
  std::unique_ptr<BoundingTree> tree = ReadBoundingTreeFile(*file, model.Tables().instances);
  if (!tree) ThrowFileCorrupt(model.Sink(), BoundingTreePath(model));
  return tree;
}

std::unique_ptr<BoundingTree> PrepareInstances(ModelImpl& model, CompressionMode mode) {
  if (model.HasStoredBoundingTree()) {
    if (std::unique_ptr<BoundingTree> stored = LoadBoundingTree(model)) return stored;
  }
  // Must come before the tree is built, since the weights are sums over the levels that packing
  // lists. On a read-only model packing writes no blobs, and the tree is then kept in memory only.
  PackMeshes(model, mode);
  std::unique_ptr<BoundingTree> tree = BuildBoundingTree(model.Tables());
  if (!model.IsReadOnly()) StoreBoundingTree(model, *tree);
  return tree;
}

}  // namespace

void BuildStreamData(ModelImpl& model, bool quiet, CompressionMode mode) {
  if (model.GetBoundingTree() != nullptr) return;
  const Stopwatch stopwatch;
  CreateStreamFiles(model.Files());
  OptimizeImages(model, mode, stopwatch);
  // A model without instances keeps no tree, so a later call runs these steps again. Images that
  // have a list by then are left alone.
  if (!model.Tables().instances.empty()) model.SetBoundingTree(PrepareInstances(model, mode));
  if (!quiet) Report(model.Sink(), "preparing stream took {} ms", stopwatch.Milliseconds());
  model.Files().Close();
}

void PrepareStream(ModelImpl& model, CompressionMode mode) {
  // Comes first, so that a read-only model is refused before its stream files are opened.
  model.CheckWritable();
  BuildStreamData(model, /*quiet=*/false, mode);
  // After a build that did not throw, the tree is missing only if the model has no instances. That
  // is reported, not thrown, and the digest is still written.
  if (model.GetBoundingTree() == nullptr) {
    Report(model.Sink(), "PrepareStream seems invalid - possible empty Model?");
  }
  if (model.IsDirty()) WriteDigest(model);
  // BuildStreamData returns ahead of its own Close when the tree is already there, so the files
  // are closed here as well.
  model.Files().Close();
}

void Model::PrepareStream(uint32_t mode) { Store::PrepareStream(Impl(), CompressionMode{mode}); }

}  // namespace ZR::Store
