#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/byte_writer.h"
#include "stream/query/instance_mesh.h"
#include "stream/query/primitive_tests.h"
#include "stream/scene/scene.h"
#include "stream/stream_settings.h"
#include "stream/stream_statistics.h"

namespace ZR::Store {

// The selection queries of a stream: those that wait for the next request, and the candidates that
// the answered ones have left under their handles. Those point into the scene, so CancelQueries has
// to run before any more are served once a placement has gone.
class Queries {
 public:
  // All of these are borrowed.
  Queries(Scene& scene, const StreamSettings& settings, StreamStatistics& statistics)
      : scene_(scene), settings_(settings), statistics_(statistics) {}

  void Queue(ConvexQuery query) { convex_.push_back(std::move(query)); }
  void Queue(const PickQuery& query) { picks_.push_back(query); }
  void Queue(const SphereQuery& query) { spheres_.push_back(query); }
  void Queue(const MeshQuery& query) { meshQueries_.push_back(query); }
  void QueueRelease(uint32_t requestId, uint32_t handle) {
    releases_.push_back({requestId, handle});
  }

  void SetTransform(std::optional<QueryTransform> transform);
  void SetClipPieces(std::vector<ClipPiece> pieces) { clipPieces_ = std::move(pieces); }

  // Answers all that wait: convex, pick and sphere queries, then mesh queries, then releases.
  void Serve(ByteWriter& out);

  // Answers all that wait as cancelled, except the picks, and gives up every handle.
  void CancelQueries(ByteWriter& out);

 private:
  struct Release {
    uint32_t requestId;
    uint32_t handle;
  };

  struct QueryContext {
    std::unique_ptr<SelectionVolume> volume;
    uint32_t flags;
    uint32_t allowedKinds;
    std::vector<const InstanceStreamEntry*> candidates{};  // In the order of the scene.
    size_t nextCandidate = 0;

    uint32_t PassingKinds(const InstanceStreamEntry& entry) const;
  };

  struct DisplacedSphere {
    Sphere sphere;
    Vec3d displacement;
  };

  void RunVolumeQuery(const QueryHeader& header, std::unique_ptr<SelectionVolume> volume,
                      ByteWriter& out);
  void FindCandidates(QueryContext& context) const;
  void RunMeshQuery(const MeshQuery& query, InstanceMeshReader& reader, ByteWriter& out);
  MeshContact TestEntry(const QueryContext& context, const InstanceStreamEntry& entry,
                        InstanceMeshReader& reader) const;
  DisplacedSphere SphereOf(const InstanceStreamEntry& entry) const;

  Scene& scene_;
  const StreamSettings& settings_;
  StreamStatistics& statistics_;

  std::vector<ConvexQuery> convex_;
  std::vector<PickQuery> picks_;
  std::vector<SphereQuery> spheres_;
  std::vector<MeshQuery> meshQueries_;
  std::vector<Release> releases_;
  std::unordered_map<uint32_t, QueryContext, IdHash> contexts_;

  std::optional<QueryTransform> transform_;
  std::unordered_set<IdPair, IdPairHash> displaced_;
  std::vector<ClipPiece> clipPieces_;
};

}  // namespace ZR::Store
