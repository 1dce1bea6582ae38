/*
 * Packs one mesh at a time into level blobs: the payload is read, its elements are packed, and the
 * writer hands over blobs that are appended to the mesh's list. Where StoreLevels gives up early
 * the list stays empty, which PackStreamMesh turns into one unusable level, so the mesh counts as
 * done and is not tried again.
 */
#include "stream/prepare/stream_meshes.h"

#include "base/report.h"
#include "base/scope_exit.h"
#include "store/model_impl.h"
#include "store/payload/stream_files.h"

namespace ZR::Store {
namespace {

uint32_t ElementKindsOf(const PackedMesh& packed) {
  // The kinds are flags that add up, so a mesh with faces and points but no lines gets both bits.
  const auto& [faces, lines, points] = packed.indices;
  return (faces.empty() ? 0 : ElementKinds::kFaces) | (lines.empty() ? 0 : ElementKinds::kLines) |
         (points.empty() ? 0 : ElementKinds::kPoints);
}

// Adds no level when the mesh has nothing to show.
void StoreLevels(ModelImpl& model, MeshEntry& mesh, MeshWork& work, CompressionMode mode) {
  if (mesh.payloadOffset == kNoOffset) return;
  if (!ReadMeshPayload(model, mesh, work.payload)) {
    model.CountUnreadableData();
    return;
  }
  mesh.streamSizeKiB = 0;
  if (work.payload.points.empty()) return;
  if (!PackMeshElements(work.payload, work.packed)) {
    Report(model.Sink(), "Invalid indices in MeshId ({} , {})", model.Id(), mesh.key.id);
    return;
  }
  if (work.packed.usedVertexCount == 0) return;

  work.writer.Write(mesh.key, work.payload, work.packed, [&](MeshBlobKind kind, ByteSpan blob) {
    AppendStreamMeshBlob(model, mesh, kind, blob, mode, work.compressed);
  });
  mesh.elementKinds = ElementKindsOf(work.packed);
}

}  // namespace

void PackStreamMesh(ModelImpl& model, MeshEntry& mesh, MeshWork& work, CompressionMode mode) {
  // A list that is not empty means finished, even if its one level is unusable.
  if (!mesh.levels.empty()) return;
  if (model.IsReadOnly()) {
    mesh.levels = {MeshBlobEntry{}};
    return;
  }

  // Half a list would pass for a whole one the next time.
  ScopeExit forget([&] { mesh.levels.clear(); });
  StoreLevels(model, mesh, work, mode);
  if (mesh.levels.empty()) mesh.levels = {MeshBlobEntry{}};
  WriteStreamMeshToc(model, mesh);
  forget.Cancel();
}

}  // namespace ZR::Store
