/*
 * Walks a boundary representation from body through connexes, shells, faces, loops and coedges
 * down to edges and vertices. Each level enters its entity, passes its children to WalkEach and
 * leaves the entity again. A failure travels up as a returned status, so every level that was
 * entered on the way is still left.
 */
#include "traversal/walks/topology_walk.h"

#include <span>

namespace ZR {
namespace {

// The holder type is deduced from the walk's parameter, so naming the walk is enough to wrap each
// handle correctly. An empty list succeeds.
template <typename Holder>
Status WalkEach(std::span<const Entity> entities, Status (*walk)(const Holder&, VisitorContainer&),
                VisitorContainer& container) {
  for (Entity entity : entities) {
    if (const Status status = walk(Holder(entity), container); Failed(status)) return status;
  }
  return Status::Ok;
}

// Reads the body and then its context just for their statuses. It has to run before EnterBrepData,
// since a body that was entered would already have been reported.
Status CheckBody(Entity entity) {
  const HostRecord<BodyData> body(entity);
  return body ? HostRecord<TopologyContextData>(body->context).Status() : body.Status();
}

Status WalkConnex(const ConnexHolder& connex, VisitorContainer& container) {
  container.EnterConnex(connex);
  // The status is kept rather than returned at once, so that the leave below also happens after a
  // failure.
  const Status status = WalkEach(connex->Shells(), WalkShell, container);
  container.LeaveConnex(connex);
  return status;
}

Status WalkFace(const FaceHolder& face, VisitorContainer& container) {
  container.EnterFace(face);
  const Status status = WalkEach(face->Loops(), WalkLoop, container);
  container.LeaveFace(face);
  return status;
}

Status WalkCoEdge(const CoEdgeHolder& coEdge, VisitorContainer& container) {
  container.EnterCoEdge(coEdge);
  Status status = Status::Ok;
  // Where two faces meet, two coedges can name the same edge. The first walks it; the second is
  // entered and left with nothing inside.
  if (container.MarkEdgeWalked(coEdge->edge)) {
    status = WalkEdge(EdgeHolder(coEdge->edge), container);
  }
  container.LeaveCoEdge(coEdge);
  return status;
}

// An edge may lack a vertex at either end, which is no failure. Otherwise the host must name the
// type first, because the two kinds of vertex need different holders.
Status WalkVertex(Entity vertex, VisitorContainer& container) {
  if (!vertex) return Status::Ok;
  EntityType type = EntityType::Unknown;
  if (const Status status = Host().KVXEntityGetType(vertex, &type); Failed(status)) return status;

  switch (type) {
    case EntityType::MultipleVertex:
      return container.EnterMultipleVertex(MultipleVertexHolder(vertex));
    case EntityType::UniqueVertex: return container.EnterUniqueVertex(UniqueVertexHolder(vertex));
    default: return Status::Ok;
  }
}

}  // namespace

Status WalkBrepData(const BrepDataHolder& brepData, VisitorContainer& container) {
  if (const Status status = CheckBody(brepData.GetEntity()); Failed(status)) return status;
  container.EnterBrepData(brepData);
  const Status status = WalkEach(brepData->Connexes(), WalkConnex, container);
  container.LeaveBrepData(brepData);
  return status;
}

Status WalkShell(const ShellHolder& shell, VisitorContainer& container) {
  container.EnterShell(shell);
  const Status status = WalkEach(shell->Faces(), WalkFace, container);
  container.LeaveShell(shell);
  return status;
}

Status WalkLoop(const LoopHolder& loop, VisitorContainer& container) {
  container.EnterLoop(loop);
  const Status status = WalkEach(loop->CoEdges(), WalkCoEdge, container);
  container.LeaveLoop(loop);
  return status;
}

Status WalkEdge(const EdgeHolder& edge, VisitorContainer& container) {
  container.EnterEdge(edge);
  Status status = WalkVertex(edge->startVertex, container);
  // Skipped when the start vertex failed, so that the first failure is the one returned.
  if (!Failed(status)) status = WalkVertex(edge->endVertex, container);
  container.LeaveEdge(edge);
  return status;
}

void WalkSingleWireBody(const SingleWireBodyHolder& body, VisitorContainer& container) {
  container.EnterOtherEntity(body);
  const WireEdgeHolder edge(body->wireEdge);
  container.EnterWireEdge(edge);
  container.LeaveWireEdge(edge);
  container.LeaveOtherEntity(body);
}

}  // namespace ZR
