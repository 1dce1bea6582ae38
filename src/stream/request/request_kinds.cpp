/*
 * Gives each kind of request its name for the statistics line and its code for the record that
 * closes the request. Describe keeps both in a single switch, and the two public functions each
 * take one half of its answer, so a new kind needs its case in one place only.
 */
#include "stream/request/request_kinds.h"

namespace ZR::Store {
namespace {

// Kinds that name no code are closed with None.
struct KindDescription {
  const char* name;
  EntityKindCode code = EntityKindCode::None;
};

KindDescription Describe(RequestKind kind) {
  using enum EntityKindCode;
  switch (kind) {
    case RequestKind::Nothing: return {"NOTHING"};
    case RequestKind::Version: return {"VERSION"};
    case RequestKind::Digest: return {"DIGEST"};
    case RequestKind::Boundings: return {"BOUNDINGS"};
    case RequestKind::Stream: return {"STREAM"};
    case RequestKind::MeshIds: return {"MESH_IDS", Mesh};
    case RequestKind::ImageIds: return {"IMAGE_IDS", Image};
    case RequestKind::DataIds: return {"DATA_IDS", KeyedData};
    case RequestKind::GroupIds: return {"GROUP_IDS", Group};
    case RequestKind::MaterialIds: return {"MATERIAL_IDS", Material};
    case RequestKind::MatrixIds: return {"MATRIX_IDS", Matrix};
    case RequestKind::MaterialMapIds: return {"MATERIAL_MAP_IDS", MaterialMap};
    case RequestKind::ComputeInstanceIncBounding:
      return {"COMPUTE_INSTANCE_INC_BOUNDING", InstanceBounding};
    case RequestKind::GetKeyInfo: return {"GET_KEY_INFO"};
    // The instance requests differ only in their bits: OfGroups when the ids are those of groups,
    // WithMeshData when levels are sent too.
    case RequestKind::InstanceIdsWithMeshData:
      return {"INSTANCE_IDS_WITH_MESH_DATA", Instance | WithMeshData};
    case RequestKind::InstanceIdsWithoutMeshData:
      return {"INSTANCE_IDS_WITHOUT_MESH_DATA", Instance};
    case RequestKind::InstanceGroupIncsWithMeshData:
      return {"INSTANCE_GROUP_INCS_WITH_MESH_DATA", Instance | OfGroups | WithMeshData};
    case RequestKind::InstanceGroupIncsWithoutMeshData:
      return {"INSTANCE_GROUP_INCS_WITHOUT_MESH_DATA", Instance | OfGroups};
    case RequestKind::DebugWorstBoundingResidue: return {"DEBUG_WORST_BOUNDING_RESIDUE"};
  }
  // Reached by a value that has no case above, which then also gets the code None.
  return {"UNKNOWN"};
}

}  // namespace

// Points to a string literal, so the caller may keep it and must not free it.
const char* RequestKindName(RequestKind kind) { return Describe(kind).name; }

EntityKindCode RequestKindCode(RequestKind kind) { return Describe(kind).code; }

}  // namespace ZR::Store
