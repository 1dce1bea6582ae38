#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ZR::Store {

enum class RequestKind : uint32_t {
  Nothing = 0,  // Only takes up what is pending: attaches, detaches, changed settings.
  Version = 1,
  Digest = 2,  // Everything but mesh data, in order of priority.
  Boundings = 3,
  Stream = 4,  // Everything, in order of priority.
  MeshIds = 5,
  ImageIds = 6,
  DataIds = 7,
  GroupIds = 8,
  MaterialIds = 9,
  MatrixIds = 10,
  MaterialMapIds = 11,
  ComputeInstanceIncBounding = 12,
  GetKeyInfo = 13,
  InstanceIdsWithMeshData = 14,
  InstanceIdsWithoutMeshData = 15,
  InstanceGroupIncsWithMeshData = 16,
  InstanceGroupIncsWithoutMeshData = 17,
  DebugWorstBoundingResidue = 18,
};

// The kind's name in log lines, such as "MESH_IDS", or "UNKNOWN".
const char* RequestKindName(RequestKind kind);

enum class StreamProjection : uint32_t {
  Perspective = 0,
  Orthographic = 1,
  OrthographicStretched = 2,  // The window is not fitted to the viewport's aspect.
};

// What the viewer looks at. A perspective camera's window lies at distance 1 from the eye.
struct StreamCamera {
  // Any other value keeps the projection that the view had.
  StreamProjection projection = StreamProjection::Perspective;
  std::array<double, 3> position{};
  std::array<double, 3> target{};
  std::array<double, 3> up{};  // Used as given: neither normalised nor made orthogonal.
  double width = 0;
  double height = 0;
};

// An entity of a stream: its model's stream index or its placement's include key, and its own key.
struct IdPair {
  uint32_t first = 0;
  uint32_t second = 0;

  friend bool operator==(const IdPair&, const IdPair&) = default;
};

// One question to a StreamState. A kind ignores the fields that it has no use for.
struct StreamRequest {
  RequestKind kind = RequestKind::Nothing;
  uint32_t requestId = 0;  // Echoed in the closing 'T' record and in the answers.

  // The kinds that end in Ids, and those for instances by id: stream indices with the keys of
  // entities. For GroupIds, index 0 stands for the main model.
  std::optional<std::vector<IdPair>> ids{};

  // Stream include keys, with the keys of groups for the two kinds that take groups, and with those
  // of instances for ComputeInstanceIncBounding, which without a list measures them all.
  std::optional<std::vector<IdPair>> incs{};

  bool previewsOnly = false;     // ImageIds: the full images don't follow.
  bool followSubGroups = false;  // The kinds that take groups.

  // ComputeInstanceIncBounding.
  bool onlyFlagged = false;    // Only what is shown counts.
  bool includeHidden = false;  // Instances that a modifier hides count too.
  bool exact = false;          // Vertices are measured, in place of stored boxes.

  // GetKeyInfo: 1 lists the keyed data of the model with that stream index, 5 its instances that
  // have mesh data. With 0x02000000 the list begins with its count; with 0x10000000 `keyModel` is
  // an attach key, and the list covers all of its models.
  uint32_t keyKind = 0;
  uint32_t keyModel = 0;

  // Digest and Stream: the camera of one of the viewer's views. Every view that has had a camera
  // counts towards the priorities.
  uint32_t viewNumber = 0;
  std::optional<StreamCamera> camera{};
  double viewportAspect = 0;  // Height over width; 0 or less stands for 9 / 16.
  double viewportWidth = 0;   // In pixels.
  double viewportHeight = 0;
};

}  // namespace ZR::Store
