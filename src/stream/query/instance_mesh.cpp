/*
 * Reads the mesh behind an instance entry back from its level blob and moves a copy into the space
 * of the stream. Load resolves the entry to its base mesh and keeps the parsed result in mesh
 * space. ExtractInstanceMesh then places a copy, so consecutive entries that share a base mesh
 * repeat the placing but not the reading.
 */
#include "stream/query/instance_mesh.h"

#include "stream/attach/streamed_model.h"
#include "stream/geometry.h"
#include "stream/prepare/level_blob.h"
#include "stream/scene/placement.h"

namespace ZR::Store {
namespace {

// A derived mesh's own matrix comes first, then the instance's, then the placement's.
Matrix3x4 InstanceWorldMatrix(const InstanceStreamEntry& entry) {
  const auto matrixOf = [&](MatrixKey key) {
    const Matrix3x4* matrix = entry.placement->model->Tables().matrices.Find(key);
    return matrix != nullptr ? *matrix : kIdentity3x4;
  };
  const Matrix3x4 world =
      ComposeTransforms(matrixOf(entry.instance->matrix), entry.placement->transform);
  return entry.mesh->IsDerived() ? ComposeTransforms(matrixOf(entry.mesh->matrix), world) : world;
}

}  // namespace

InstanceMeshReader::Result InstanceMeshReader::ExtractInstanceMesh(const InstanceStreamEntry& entry,
                                                                   Vec3d displacement) {
  if (const Result result = Load(entry); result != Result::Read) return result;
  // The copy leaves loaded_ unplaced for the next entry. After a failed load placed_ still holds
  // the earlier mesh, so callers have to check the result first.
  placed_ = loaded_;
  TransformPointsAffine(InstanceWorldMatrix(entry), placed_.vertices);
  for (Vec3d& vertex : placed_.vertices) vertex += displacement;
  return Result::Read;
}

InstanceMeshReader::Result InstanceMeshReader::Load(const InstanceStreamEntry& entry) {
  ModelImpl& model = entry.placement->model->Impl();
  const MeshEntry& mesh = ResolveBaseMesh(model.Tables(), *entry.mesh);
  // Failures are remembered too: an unreadable mesh isn't tried again until another has been
  // loaded.
  if (&mesh == loadedMesh_) return loadResult_;

  blob_.clear();
  // A mesh without a usable level counts as read, and its empty blob parses to no vertices.
  const bool read = !HasUsableLevel(mesh) ||
                    ReadStreamBlob(mesh.levels, model.Files().streamMeshReader, scratch_, blob_);
  entry.placement->model->CloseFiles();
  loadResult_ = !read                           ? Result::Unreadable
                : ParseMeshBlob(blob_, loaded_) ? Result::Read
                                                : Result::Unparsable;
  loadedMesh_ = &mesh;
  return loadResult_;
}

}  // namespace ZR::Store
