/*
 * Answers queries about B-rep topology in two ways. Describe functions turn one entity into its
 * record, with arrays going through a Loan; the Get functions answer through loose out-arguments,
 * where a null key gives back what was handed out. Faces and edges are found by walking down from
 * B-rep data through connexes, shells, faces and loops to coedges. Owners are asked for upwards,
 * so a manager has to be obtained first, then asked, then given up.
 */
#include "standin/topology.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "host/records/topology.h"
#include "standin/items.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeBody(const Body& body, BodyData& record) { record.context = body.context; }

void DescribeContext(const TopologyContext& context, TopologyContextData& record) {
  record.hasScale = context.scale.has_value();
  record.scale = context.scale.value_or(0);
}

void DescribeBrep(const Brep& brep, BrepData& record, Loan& loan) {
  loan.Array(record.connexes, record.connexCount, brep.connexes);
  record.box = ToRecord(brep.box);
}

void DescribeConnex(const Connex& connex, ConnexData& record, Loan& loan) {
  loan.Array(record.shells, record.shellCount, connex.shells);
}

void DescribeShell(const Shell& shell, ShellData& record, Loan& loan) {
  record.isClosed = shell.isClosed;
  loan.Array(record.faces, record.faceCount, shell.faces);
  // Both arrays are sized from shell.faces, so writing faceCount a second time repeats the same
  // value, and orientation i belongs to face i.
  const auto orientations =
      loan.Elements(record.orientations, record.faceCount, shell.faces.size());
  std::ranges::transform(shell.faces, orientations.begin(), [](Entity entity) {
    // An entity for which Find gives no Face counts as not reversed.
    const Face* face = Find<Face>(entity);
    return face != nullptr && face->reversed;
  });
}

void DescribeFace(const Face& face, FaceData& record, Loan& loan) {
  record.surface = face.surface;
  record.domain = {.min = {.x = face.u.min, .y = face.v.min},
                   .max = {.x = face.u.max, .y = face.v.max}};
  loan.Array(record.loops, record.loopCount, face.loops);
}

void DescribeLoop(const Loop& loop, LoopData& record, Loan& loan) {
  loan.Array(record.coEdges, record.coEdgeCount, loop.coEdges);
}

void DescribeCoEdge(const CoEdge& coEdge, CoEdgeData& record) {
  record.edge = coEdge.edge;
  record.uvCurve = coEdge.uvCurve;
}

// A template because Edge and WireEdge have no common base that holds curve and interval. Without
// an interval, record.interval is left as it was.
void DescribeCurveOf(const auto& edge, auto& record) {
  record.curve = edge.curve;
  record.hasInterval = edge.interval.has_value();
  if (edge.interval) record.interval = edge.interval->ToRecord();
}

void DescribeEdge(const Edge& edge, EdgeData& record) {
  record.startVertex = edge.startVertex;
  record.endVertex = edge.endVertex;
  DescribeCurveOf(edge, record);
}

void DescribeWireEdge(const WireEdge& edge, WireEdgeData& record) { DescribeCurveOf(edge, record); }

void DescribeUniqueVertex(const UniqueVertex& vertex, UniqueVertexData& record) {
  record.point = Vector3dData::From(vertex.point);
}

void DescribeMultipleVertex(const MultipleVertex& vertex, MultipleVertexData& record, Loan& loan) {
  const auto points = loan.Elements(record.points, record.pointCount, vertex.points.size());
  std::ranges::transform(vertex.points, points.begin(), Vector3dData::From);
}

void DescribeWireBody(const SingleWireBody& body, SingleWireBodyData& record) {
  record.wireEdge = body.wireEdge;
}

// Lends the entities that `list()` gives through two loose out-arguments; or, for a null key,
// takes them back.
void ServeList(Entity key, uint32_t* count, const Entity** entities, auto list) {
  // Starts from the caller's current values, so that TakeBack sees the pointer and count the
  // caller holds.
  struct Answer {
    uint32_t count = 0;
    const Entity* entities = nullptr;
  } answer{Required(count), Required(entities)};

  // list() runs only for a key that is not null, so the callers' lambdas can look the key up
  // without checking it.
  if (key) {
    Lend(answer, [&](Loan& loan) { loan.Array(answer.entities, answer.count, list()); });
  } else {
    TakeBack(answer);
  }
  *count = answer.count;
  *entities = answer.entities;
}

void GetFaces(Entity brepData, uint32_t* count, const Entity** faces) {
  ServeList(brepData, count, faces, [&] { return FacesOf(brepData); });
}

void GetEdges(Entity brepData, uint32_t* count, const Entity** edges) {
  ServeList(brepData, count, edges, [&] { return EdgesOf(brepData); });
}

// Calls `visit(face, loop, coEdge)` for every coedge, in the order of a walk.
void ForEachCoEdge(Entity brepData, auto visit) {
  for (Entity face : FacesOf(brepData)) {
    for (Entity loop : Get<Face>(face).loops) {
      for (Entity coEdge : Get<Loop>(loop).coEdges) visit(face, loop, Get<CoEdge>(coEdge));
    }
  }
}

// Knows the owners of the loops, coedges and edges of an item. One is made for every item that is
// walked and few are ever asked, so it looks only then.
struct OwnersManager : Object {
  const std::vector<Entity>& OwnersOf(Entity owned) {
    // An empty map means not indexed yet. Once filled it is kept, so later changes to the topology
    // are not seen. Asking for an entity that the walk did not record, such as a face, makes at()
    // throw std::out_of_range.
    if (owners.empty()) Index();
    return owners.at(owned);
  }

  void Index() {
    // Built aside and moved in at the end, so an exception during the walk leaves owners empty and
    // the next question starts over.
    decltype(owners) found;
    ForEachCoEdge(Get<BrepModel>(item).brepData, [&](Entity face, Entity loop, CoEdge& coEdge) {
      found[loop] = {face};
      found[coEdge] = {loop};
      // Loops and coedges get one owner, but an edge gathers the coedges that use it: shared by
      // two faces, it ends with two, in walk order.
      found[coEdge.edge].push_back(coEdge);
    });
    owners = std::move(found);
  }

  Entity item;
  std::unordered_map<Entity, std::vector<Entity>> owners;
};

void GetOwnersManager(Entity entity, Entity* out) {
  Entity& handle = Required(out);
  if (entity) {
    const Item& item = Get<Item>(entity);
    OwnersManager& manager = Create<OwnersManager>();
    manager.item = item;
    handle = manager;
  } else if (handle) {
    // exchange clears the caller's handle as the manager goes, so a second call with a null entity
    // does nothing.
    DeleteCreated(Get<OwnersManager>(std::exchange(handle, {})));
  }
}

void GetOwners(Entity manager, Entity owned, uint32_t* count, const Entity** owners) {
  ServeList(manager, count, owners, [&] { return Get<OwnersManager>(manager).OwnersOf(owned); });
}

const Exports exports{
    Getter<DescribeBody>(),
    Getter<DescribeContext>(),
    Getter<DescribeBrep>(),
    Getter<DescribeConnex>(),
    Getter<DescribeShell>(),
    Getter<DescribeFace>(),
    Getter<DescribeLoop>(),
    Getter<DescribeCoEdge>(),
    Getter<DescribeEdge>(),
    Getter<DescribeWireEdge>(),
    Getter<DescribeUniqueVertex>(),
    Getter<DescribeMultipleVertex>(),
    Getter<DescribeWireBody>(),
    LooseGetter<&Api::KVXTopoBrepDataGetFaces, GetFaces>(),
    LooseGetter<&Api::KVXTopoBrepDataGetEdges, GetEdges>(),
    LooseGetter<&Api::KVXTopoItemOwnersManagerGet, GetOwnersManager>(),
    LooseGetter<&Api::KVXTopoItemOwnersGet, GetOwners>(),
};

}  // namespace

std::vector<Entity> FacesOf(Entity brepData) {
  std::vector<Entity> faces;
  for (Entity connex : Get<Brep>(brepData).connexes) {
    for (Entity shell : Get<Connex>(connex).shells) {
      std::ranges::copy(Get<Shell>(shell).faces, std::back_inserter(faces));
    }
  }
  return faces;
}

std::vector<Entity> EdgesOf(Entity brepData) {
  std::vector<Entity> edges;
  std::unordered_set<Entity> seen;
  ForEachCoEdge(brepData, [&](Entity, Entity, const CoEdge& coEdge) {
    // The set finds repeats and the vector keeps the order of first meeting: coedges on edges a,
    // b, a give a, b.
    if (seen.insert(coEdge.edge).second) edges.push_back(coEdge.edge);
  });
  return edges;
}

}  // namespace ZR::StandIn
