#pragma once

#include "host/records/geometry.h"

namespace ZR {

// What every body has, be it B-rep data or a single wire.
struct BodyData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoBodyGet;

  uint16_t recordSize = sizeof(BodyData);
  Entity context{};
};
static_assert(sizeof(BodyData) == 16);
static_assert(offsetof(BodyData, context) == 8);

struct TopologyContextData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoContextGet;

  uint16_t recordSize = sizeof(TopologyContextData);
  uint8_t hasScale = 0;
  double scale = 0;  // Model units per unit of the body's curves and surfaces.
  std::array<uint8_t, 40> reserved{};
};
static_assert(sizeof(TopologyContextData) == 56);

struct BrepData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoBrepDataGet;

  uint16_t recordSize = sizeof(BrepData);
  uint32_t connexCount = 0;
  const Entity* connexes = nullptr;
  BoundingBoxData box{};

  std::span<const Entity> Connexes() const { return HostArray(connexes, connexCount); }
};
static_assert(sizeof(BrepData) == 88);
static_assert(offsetof(BrepData, connexCount) == 4);
static_assert(offsetof(BrepData, connexes) == 8);
static_assert(offsetof(BrepData, box) == 16);

struct ConnexData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoConnexGet;

  uint16_t recordSize = sizeof(ConnexData);
  uint32_t shellCount = 0;
  const Entity* shells = nullptr;

  std::span<const Entity> Shells() const { return HostArray(shells, shellCount); }
};
static_assert(sizeof(ConnexData) == 16);
static_assert(offsetof(ConnexData, shellCount) == 4);
static_assert(offsetof(ConnexData, shells) == 8);

struct ShellData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoShellGet;

  uint16_t recordSize = sizeof(ShellData);
  uint8_t isClosed = 0;
  uint32_t faceCount = 0;
  const Entity* faces = nullptr;
  const uint8_t* orientations = nullptr;  // Not 0 for each face that is against its surface.

  std::span<const Entity> Faces() const { return HostArray(faces, faceCount); }
  std::span<const uint8_t> Orientations() const { return HostArray(orientations, faceCount); }
};
static_assert(sizeof(ShellData) == 24);
static_assert(offsetof(ShellData, faceCount) == 4);
static_assert(offsetof(ShellData, faces) == 8);
static_assert(offsetof(ShellData, orientations) == 16);

struct FaceData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoFaceGet;

  uint16_t recordSize = sizeof(FaceData);
  Entity surface{};
  std::array<uint8_t, 8> reserved1{};
  DomainData domain{};
  uint32_t loopCount = 0;
  const Entity* loops = nullptr;
  std::array<uint8_t, 16> reserved2{};

  std::span<const Entity> Loops() const { return HostArray(loops, loopCount); }
};
static_assert(sizeof(FaceData) == 112);
static_assert(offsetof(FaceData, domain) == 24);
static_assert(offsetof(FaceData, loopCount) == 80);
static_assert(offsetof(FaceData, loops) == 88);

struct LoopData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoLoopGet;

  uint16_t recordSize = sizeof(LoopData);
  uint32_t coEdgeCount = 0;
  const Entity* coEdges = nullptr;

  std::span<const Entity> CoEdges() const { return HostArray(coEdges, coEdgeCount); }
};
static_assert(sizeof(LoopData) == 16);
static_assert(offsetof(LoopData, coEdgeCount) == 4);
static_assert(offsetof(LoopData, coEdges) == 8);

struct CoEdgeData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoCoEdgeGet;

  uint16_t recordSize = sizeof(CoEdgeData);
  Entity edge{};
  Entity uvCurve{};  // The edge in the parameter space of the face's surface.
  std::array<uint8_t, 8> reserved{};
};
static_assert(sizeof(CoEdgeData) == 32);
static_assert(offsetof(CoEdgeData, edge) == 8);

struct EdgeData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoEdgeGet;

  uint16_t recordSize = sizeof(EdgeData);
  Entity startVertex{};
  Entity endVertex{};
  Entity curve{};
  uint8_t hasInterval = 0;
  IntervalData interval{};
  std::array<uint8_t, 8> reserved{};
};
static_assert(sizeof(EdgeData) == 72);
static_assert(offsetof(EdgeData, startVertex) == 8);
static_assert(offsetof(EdgeData, endVertex) == 16);
static_assert(offsetof(EdgeData, interval) == 40);

struct UniqueVertexData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoUniqueVertexGet;

  uint16_t recordSize = sizeof(UniqueVertexData);
  std::array<uint8_t, 14> reserved{};
  Vector3dData point{};
};
static_assert(sizeof(UniqueVertexData) == 48);
static_assert(offsetof(UniqueVertexData, point) == 16);

struct MultipleVertexData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoMultipleVertexGet;

  uint16_t recordSize = sizeof(MultipleVertexData);
  uint32_t pointCount = 0;
  const Vector3dData* points = nullptr;

  std::span<const Vector3dData> Points() const { return HostArray(points, pointCount); }
};
static_assert(sizeof(MultipleVertexData) == 16);

struct SingleWireBodyData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoSingleWireBodyGet;

  uint16_t recordSize = sizeof(SingleWireBodyData);
  Entity wireEdge{};
};
static_assert(sizeof(SingleWireBodyData) == 16);
static_assert(offsetof(SingleWireBodyData, wireEdge) == 8);

struct WireEdgeData {
  static constexpr auto kGetter = &HostApiTable::KVXTopoWireEdgeGet;

  uint16_t recordSize = sizeof(WireEdgeData);
  Entity curve{};
  uint8_t hasInterval = 0;
  IntervalData interval{};
};
static_assert(sizeof(WireEdgeData) == 48);
static_assert(offsetof(WireEdgeData, curve) == 8);
static_assert(offsetof(WireEdgeData, interval) == 24);

// The calls below answer through loose out-arguments. Gathering those in a struct lets HostRecord
// release them like any record.

// Every face of a B-rep data entity.
struct BrepFaceList {
  static Status Get(Entity brepData, BrepFaceList* list) {
    return Host().KVXTopoBrepDataGetFaces(brepData, &list->count, &list->faces);
  }

  uint32_t count = 0;
  const Entity* faces = nullptr;

  std::span<const Entity> Faces() const { return HostArray(faces, count); }
};

// Every edge of a B-rep data entity, once each.
struct BrepEdgeList {
  static Status Get(Entity brepData, BrepEdgeList* list) {
    return Host().KVXTopoBrepDataGetEdges(brepData, &list->count, &list->edges);
  }

  uint32_t count = 0;
  const Entity* edges = nullptr;

  std::span<const Entity> Edges() const { return HostArray(edges, count); }
};

// The host's index of what owns what in the topology of one representation item.
struct TopologyOwnersManager {
  static Status Get(Entity item, TopologyOwnersManager* manager) {
    return Host().KVXTopoItemOwnersManagerGet(item, &manager->handle);
  }

  Entity handle;
};

// The owners of one topological entity: HostRecord<TopologyOwners>(manager->handle, edge).
struct TopologyOwners {
  static Status Get(Entity manager, TopologyOwners* list, Entity owned = {}) {
    return Host().KVXTopoItemOwnersGet(manager, owned, &list->count, &list->owners);
  }

  uint32_t count = 0;
  const Entity* owners = nullptr;

  std::span<const Entity> Owners() const { return HostArray(owners, count); }
};

}  // namespace ZR
