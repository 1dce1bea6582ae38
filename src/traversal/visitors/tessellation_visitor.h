#pragma once

#include <cstdint>
#include <string_view>

#include "traversal/decoders/face_decoder.h"
#include "traversal/visitor_container.h"

namespace ZR {

// Counts the faces of each Tess3D and, unless told not to, checks that they can all be decoded.
class TessellationVisitor : public VisitorBase {
 public:
  static constexpr std::string_view kName = "Tessellation";

  explicit TessellationVisitor(VisitorContainer& owner, bool decodeFaces = true)
      : VisitorBase(kName, &owner), decodeFaces_(decodeFaces) {}

  // Fails when a face does.
  Status EnterTess3D(const Tess3DHolder& tess3D) override;
  Status LeaveTessFace(const TessFaceView& face) override;

  // Called by the drawing walk right after it has entered a view: the stacking of what is drawn
  // starts afresh there.
  virtual void ResetDepthOffset() {}

  // During the events of a face, its index.
  uint32_t GetFaceCounter() const { return faceCounter_; }

 private:
  bool decodeFaces_;
  uint32_t faceCounter_ = 0;
  FaceCorners scratch_;
};

}  // namespace ZR
