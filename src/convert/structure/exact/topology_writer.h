#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "convert/geometry/feature_edges/feature_edges.h"
#include "convert/structure/writer/writer_context.h"
#include "traversal/holders.h"

namespace ZR {

// Numbers the faces and edges of the current item in the order of the walk, and gives each its
// attributes and, where exact geometry is wanted, its descriptor. An item of a part that has been
// written before has no node, and nothing is read for it.
class TopologyWriter {
 public:
  explicit TopologyWriter(WriterContext& context) : context_(context) {}

  void SetFeatureEdges(ExtractorResults results) { featureEdges_ = std::move(results); }

  Status EnterShell(const ShellHolder& shell);
  Status LeaveShell();
  Status EnterFace(const FaceHolder& face);
  Status LeaveFace();
  Status EnterEdge(const EdgeHolder& edge);
  Status LeaveEdge();

  // A composite curve has a descriptor for each of its pieces.
  Status EnterWireEdge(const WireEdgeHolder& edge);

  // A feature edge has the index of its line element in the item's mesh.
  Status EnterTessFace(const TessFaceView& face);

 private:
  bool WantsDescriptors() const;
  void AddEdge(uint32_t index, const std::optional<EdgeDescriptor>& descriptor);

  WriterContext& context_;
  std::span<const uint8_t> orientations_;  // of the open shell's faces, from the current one on
  ExtractorResults featureEdges_;
};

}  // namespace ZR
