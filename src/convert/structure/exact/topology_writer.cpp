/*
 * Writes attributes and descriptors for the faces and edges of the current item as the walk enters
 * and leaves them. The indices live in the context's item and advance on leaving, so a face or
 * edge for which nothing was written still uses up its number. The orientations of the open shell
 * move along with the faces. Meshed faces take their edges from the feature edges handed over
 * beforehand.
 */
#include "convert/structure/exact/topology_writer.h"

#include "convert/structure/exact/descriptors.h"
#include "convert/structure/writer/host_attributes.h"
#include "host/records/analytic.h"

namespace ZR {

bool TopologyWriter::WantsDescriptors() const {
  return context_.settings.exactGeometry && context_.item.node != kNoNode;
}

// An edge without a descriptor is skipped here, and its index stays unused.
void TopologyWriter::AddEdge(uint32_t index, const std::optional<EdgeDescriptor>& descriptor) {
  if (descriptor) context_.Tree().AddEdgeDescriptor(context_.item.node, index, *descriptor);
}

Status TopologyWriter::EnterShell(const ShellHolder& shell) {
  // A view of the shell's data and not a copy, which is why LeaveShell drops it.
  orientations_ = shell->Orientations();
  return Status::Ok;
}

Status TopologyWriter::LeaveShell() {
  orientations_ = {};
  return Status::Ok;
}

Status TopologyWriter::EnterFace(const FaceHolder& face) {
  const CurrentItem& item = context_.item;
  if (item.node == kNoNode) return Status::Ok;
  const AttributeTarget target = {.node = item.node, .face = item.faceIndex};
  WritePersistentId(context_, face.GetEntity(), target);
  WriteAttributes(context_, face.GetEntity(), target);
  if (!WantsDescriptors()) return Status::Ok;

  // The front entry belongs to this face, as LeaveFace removes one each time. With {0, 1} the
  // first face is not reversed and the second is. Without entries no face counts as reversed.
  const bool reversed = !orientations_.empty() && orientations_.front() != 0;
  if (const auto descriptor = DescribeSurface(face->surface, reversed, item.topologyScale)) {
    context_.Tree().AddFaceDescriptor(item.node, item.faceIndex, *descriptor);
  }
  return face.GetStatus();
}

Status TopologyWriter::LeaveFace() {
  ++context_.item.faceIndex;
  if (!orientations_.empty()) orientations_ = orientations_.subspan(1);
  return Status::Ok;
}

Status TopologyWriter::EnterEdge(const EdgeHolder& edge) {
  const CurrentItem& item = context_.item;
  // With cleared lines an edge gets neither attributes nor a descriptor, but LeaveEdge still
  // counts it.
  if (item.node == kNoNode || context_.settings.clearLines) return Status::Ok;
  const AttributeTarget target = {.node = item.node, .edge = item.edgeIndex};
  WritePersistentId(context_, edge.GetEntity(), target);
  WriteAttributes(context_, edge.GetEntity(), target);
  if (!WantsDescriptors() || Failed(edge.GetStatus())) return edge.GetStatus();

  AddEdge(item.edgeIndex,
          edge->curve ? DescribeCurve(edge->curve, edge->hasInterval ? &edge->interval : nullptr,
                                      item.topologyScale)
                      : DescribeEdgeOnFace(item.topologyOwners->handle, edge.GetEntity(),
                                           item.topologyScale));
  return Status::Ok;
}

Status TopologyWriter::LeaveEdge() {
  ++context_.item.edgeIndex;
  return Status::Ok;
}

Status TopologyWriter::EnterWireEdge(const WireEdgeHolder& edge) {
  if (!WantsDescriptors() || !edge->curve) return Status::Ok;
  CurrentItem& item = context_.item;
  if (TypeOf(edge->curve) != EntityType::CompositeCurve) {
    AddEdge(item.edgeIndex, DescribeCurve(edge->curve, nullptr, item.topologyScale));
    return Status::Ok;
  }
  const HostRecord<CompositeCurveData> composite(edge->curve);
  for (const Entity piece : composite->Curves()) {
    // The index advances even for a piece that can't be described. Three pieces that start at
    // index 4 use 4, 5 and 6 and leave 7.
    AddEdge(item.edgeIndex++, DescribeCurve(piece, nullptr, item.topologyScale));
  }
  return composite.Status();
}

Status TopologyWriter::EnterTessFace(const TessFaceView& face) {
  if (!WantsDescriptors()) return Status::Ok;
  const auto found = featureEdges_.find(context_.item.entity);
  // An item without results, or a face beyond the end of them, has no feature edges.
  if (found == featureEdges_.end() || face.GetIndex() >= found->second.size()) return Status::Ok;

  for (const LineMeasure& line : found->second[face.GetIndex()]) {
    AddEdge(line.lineElement, line.kind == LineKind::Straight
                                  ? EdgeDescriptor(LineDescriptor{line.length})
                                  : CurveDescriptor{line.length});
  }
  return Status::Ok;
}

}  // namespace ZR
