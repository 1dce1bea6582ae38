/*
 * Restarts the face count at each Tess3D and raises it as a face is left, so the first face reads
 * 0.
 */
#include "traversal/visitors/tessellation_visitor.h"

namespace ZR {

Status TessellationVisitor::EnterTess3D(const Tess3DHolder& tess3D) {
  faceCounter_ = 0;
  if (!decodeFaces_) return Status::Ok;

  for (uint32_t face = 0; face < tess3D->Faces().size(); ++face) {
    // The buffer is reused; only the decoding status matters.
    scratch_.Clear();
    if (const Status status = DecodeTessFace(tess3D, face, scratch_); Failed(status)) return status;
  }
  return Status::Ok;
}

Status TessellationVisitor::LeaveTessFace(const TessFaceView& /*face*/) {
  ++faceCounter_;
  return Status::Ok;
}

}  // namespace ZR
