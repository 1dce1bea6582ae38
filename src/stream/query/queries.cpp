/*
 * Answers the selection queries of a stream in two stages. A convex, pick or sphere query becomes
 * a volume, and the entries whose bounding spheres touch it are stored as candidates under the
 * query's handle. Mesh queries then work through those candidates, testing real primitives until
 * the hit limit is reached, and a later query on the same handle goes on from there. Serve runs
 * volumes, mesh queries and releases in this order, so a batch can open a handle, use it and
 * release it. The candidates are plain pointers into the scene's placements.
 */
#include "stream/query/queries.h"

#include <algorithm>
#include <bit>

#include "store/records/record_writers.h"
#include "store/tables/entries.h"
#include "stream/output/stream_records.h"

namespace ZR::Store {
namespace {

// Three query flags from that of the triangles on, as the bits of InstanceFlags.
constexpr uint32_t KindsFrom(uint32_t flags, uint32_t trianglesFlag) {
  // Relies on the three flags being adjacent. A trianglesFlag of 0x10 with flags of 0x30 gives 3
  // before the mask.
  return (flags >> std::countr_zero(trianglesFlag)) & InstanceFlags::kAllShown;
}

Sphere Widen(const BoundingSphere& sphere) {
  return {sphere.centre.As<double>(), double{sphere.radius} * sphere.radius};
}

IdPair NameOf(const InstanceStreamEntry& entry) {
  return {entry.placement->streamIncludeKey, entry.instance->key.id};
}

}  // namespace

uint32_t Queries::QueryContext::PassingKinds(const InstanceStreamEntry& entry) const {
  if ((flags & QueryFlags::kKindFilter) == 0) return InstanceFlags::kAllShown;
  // Kinds marked as unfiltered pass even when the entry doesn't show them; the others have to be
  // shown and allowed.
  return KindsFrom(flags, QueryFlags::kUnfilteredTriangles) | ShownKinds(entry, allowedKinds);
}

void Queries::SetTransform(std::optional<QueryTransform> transform) {
  displaced_.clear();
  // The instances are copied into a set for the lookups in SphereOf, and this has to happen before
  // `transform` is moved away.
  if (transform) displaced_.insert(transform->instances.begin(), transform->instances.end());
  transform_ = std::move(transform);
}

void Queries::Serve(ByteWriter& out) {
  // Taking the queue out by exchange leaves it empty, so no query is answered twice.
  for (const ConvexQuery& query : std::exchange(convex_, {})) {
    RunVolumeQuery(query.header,
                   std::make_unique<ConvexVolume>(query.planes, query.referencePoint.As<double>()),
                   out);
  }
  for (const PickQuery& query : std::exchange(picks_, {})) {
    const Ray ray = {query.origin.As<double>(), query.direction.As<double>()};
    RunVolumeQuery(query.header, std::make_unique<PickVolume>(query.frustum, ray), out);
  }
  for (const SphereQuery& query : std::exchange(spheres_, {})) {
    RunVolumeQuery(query.header,
                   std::make_unique<SphereVolume>(query.centre.As<double>(), query.radius), out);
  }

  // One reader serves the whole batch, so that mesh queries in a row can share a loaded mesh. It
  // ends with this call and keeps no pointer to a mesh beyond it.
  InstanceMeshReader reader;
  for (const MeshQuery& query : std::exchange(meshQueries_, {})) RunMeshQuery(query, reader, out);

  for (const auto [requestId, handle] : std::exchange(releases_, {})) {
    // Releasing an unknown handle changes nothing and is acknowledged all the same.
    contexts_.erase(handle);
    WriteAckRecord(out, AckKinds::kQueryRelease, requestId, /*complete=*/true);
  }
  statistics_.liveQueries = contexts_.size();
}

void Queries::CancelQueries(ByteWriter& out) {
  contexts_.clear();
  statistics_.liveQueries = 0;
  const auto cancel = [&](uint32_t kind, uint32_t requestId) {
    WriteAckRecord(out, kind, requestId, /*complete=*/false);
  };
  for (const ConvexQuery& query : std::exchange(convex_, {}))
    cancel(AckKinds::kVolumeQuery, query.header.requestId);
  for (const SphereQuery& query : std::exchange(spheres_, {}))
    cancel(AckKinds::kVolumeQuery, query.header.requestId);
  for (const Release& release : std::exchange(releases_, {}))
    cancel(AckKinds::kQueryRelease, release.requestId);
  for (const MeshQuery& query : std::exchange(meshQueries_, {})) {
    // A mesh query is answered by a hits record even when cancelled, so it gets a status here and
    // not an acknowledgement.
    out.Append(QueryHitsHeader{.requestId = query.requestId, .status = QueryStatus::NoContext});
  }
}

void Queries::RunVolumeQuery(const QueryHeader& header, std::unique_ptr<SelectionVolume> volume,
                             ByteWriter& out) {
  // The allowed kinds are settled now; later changes to the switches don't reach this context.
  QueryContext context = {
      std::move(volume), header.flags,
      settings_.kindSwitches | KindsFrom(header.flags, QueryFlags::kAllowTriangles)};
  FindCandidates(context);
  // A handle in use gets the new context, and the old candidates and their position are lost. The
  // context is stored even without candidates, so that mesh queries on it find no hits but don't
  // report NoContext.
  contexts_.insert_or_assign(header.handle, std::move(context));
  WriteAckRecord(out, AckKinds::kVolumeQuery, header.requestId, /*complete=*/true);
}

void Queries::FindCandidates(QueryContext& context) const {
  const SelectionVolume& volume = *context.volume;
  // Displaced instances leave the bounds of their scene and of their placement.
  const bool boundsHold = !transform_;
  const Box3f& bounds = scene_.Bounds();
  if (boundsHold && volume.ClassifyBox({bounds.min.As<double>(), bounds.max.As<double>()}) ==
                        Containment::Outside)
    return;

  for (const auto& [key, placement] : scene_.Placements()) {
    if (placement.entries.empty()) continue;
    // The sphere of the first group stands for the whole placement, which spares the test of each
    // entry.
    if (boundsHold && volume.ClassifySphere(Widen(placement.groups.front().bounds.sphere)) ==
                          Containment::Outside)
      continue;
    for (const InstanceStreamEntry& entry : placement.entries) {
      const bool viewerHasIt = entry.instanceSent && entry.levelsDone;
      // Entries that have been sent along with their levels are left out, as are those with no
      // kind that passes.
      if (viewerHasIt || entry.neverSelected || context.PassingKinds(entry) == 0) continue;
      if (volume.DistanceIfTouchingSphere(SphereOf(entry).sphere))
        context.candidates.push_back(&entry);
    }
  }
}

Queries::DisplacedSphere Queries::SphereOf(const InstanceStreamEntry& entry) const {
  const Sphere sphere =
      TransformBoundingSphere(Widen(BoxToSphere(entry.instance->box)), entry.placement->transform);
  if (!transform_ || entry.neverDisplaced) return {sphere};
  if (!transform_->allInstances && !displaced_.contains(NameOf(entry))) return {sphere};

  // The shift grows with the distance from the origin. A centre at x = 10 with a scale of 0.5 and
  // an offset of 2 moves by 3 to 13. The radius stays as it is, because the instance is moved
  // without being resized, and TestEntry adds the same displacement to the vertices.
  const Vec3d displacement =
      sphere.centre * double{transform_->instanceScale} - transform_->offset.As<double>();
  return {{sphere.centre + displacement, sphere.squaredRadius}, displacement};
}

void Queries::RunMeshQuery(const MeshQuery& query, InstanceMeshReader& reader, ByteWriter& out) {
  const auto found = contexts_.find(query.handle);
  if (found == contexts_.end()) {
    out.Append(QueryHitsHeader{.requestId = query.requestId, .status = QueryStatus::NoContext});
    return;
  }

  struct Hit {
    IdPair instance;
    double squaredDistance;
  };
  std::vector<Hit> hits;
  QueryContext& context = found->second;
  const bool whole = (context.flags & QueryFlags::kWhole) != 0;
  while (context.nextCandidate < context.candidates.size() && hits.size() < query.hitLimit) {
    // The position advances for misses as well, so the next query on this handle doesn't test them
    // again. With a hit limit of 0 no candidate is used up.
    const InstanceStreamEntry& entry = *context.candidates[context.nextCandidate++];
    const auto [containment, squaredDistance] = TestEntry(context, entry, reader);
    if (whole ? containment == Containment::Inside : Touches(containment))
      hits.push_back({NameOf(entry), squaredDistance});
  }
  // Sorts the hits of this query alone, not those of earlier ones on the handle. Being stable, it
  // keeps the order of the scene among equal distances, such as the zeros of a volume in which
  // being inside is final.
  std::ranges::stable_sort(hits, {}, &Hit::squaredDistance);

  statistics_.queryResults += hits.size();
  out.Append(QueryHitsHeader{.hitCount = static_cast<uint32_t>(hits.size()),
                             .requestId = query.requestId});
  for (const Hit& hit : hits) out.Append(hit.instance);
}

MeshContact Queries::TestEntry(const QueryContext& context, const InstanceStreamEntry& entry,
                               InstanceMeshReader& reader) const {
  const auto has = [&](uint32_t flag) { return (context.flags & flag) != 0; };
  // Both the query and the stream's settings have to ask for this before unwanted entries are
  // passed over.
  const bool onDemand = has(QueryFlags::kOnlyWanted) &&
                        settings_.HasAny(StreamControlFlags::kStreamInstancesOnDemand);
  const MeshTest test = {
      .volume = *context.volume,
      .clipPieces = has(QueryFlags::kIgnoreClipPieces) ? std::span<const ClipPiece>() : clipPieces_,
      .kinds = KindsFrom(context.flags, QueryFlags::kTestTriangles) & context.PassingKinds(entry),
      .whole = has(QueryFlags::kWhole)};
  if ((onDemand && !entry.wanted) || test.kinds == 0) return {};

  const auto [sphere, displacement] = SphereOf(entry);
  const Containment ofSphere = test.volume.ClassifySphere(sphere);
  // The sphere settles the matter without reading the mesh only if no distance is needed and no
  // clip piece could remove the part inside. A sphere that merely crosses proves nothing, as it is
  // larger than the mesh.
  const bool isSurelyInside =
      ofSphere == Containment::Inside && test.volume.InsideIsFinal() && test.clipPieces.empty();
  if (ofSphere == Containment::Outside || isSurelyInside) return {ofSphere};

  // A mesh that can't be read or parsed yields an untested contact, and the query carries on with
  // the next candidate.
  if (reader.ExtractInstanceMesh(entry, displacement) != InstanceMeshReader::Result::Read)
    return {};
  return TestPrimitives(reader.Placed(), test);
}

}  // namespace ZR::Store
