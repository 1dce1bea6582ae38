/*
 * Turns two kinds of host record into a Matrix4: a cartesian one is assembled from axes, scales
 * and origin, while a general one already holds its matrix.
 */
#include "traversal/visitors/host_transformation.h"

#include "host/host_record.h"

namespace ZR {

Matrix4 HostCartesianToMatrix(const CartesianTransformationData& record) {
  // Each axis is stretched by its own scale: (1, 0, 0) with a scale.x of 2 becomes (2, 0, 0).
  const Vec3d first = record.firstAxis.ToVec3();
  const Vec3d second = record.secondAxis.ToVec3();
  return Matrix4::FromAxes(first * record.scale.x, second * record.scale.y,
                           record.ThirdAxis() * record.scale.z, record.origin.ToVec3());
}

Matrix4 HostTransformationToMatrix(Entity transformation, const Matrix4& fallback) {
  const EntityType type = transformation ? TypeOf(transformation) : EntityType::Unknown;
  if (type == EntityType::CartesianTransformation) {
    const HostRecord<CartesianTransformationData> record(transformation);
    if (record) return HostCartesianToMatrix(*record);
  } else if (type == EntityType::GeneralTransformation) {
    const HostRecord<GeneralTransformationData> record(transformation);
    if (record) return Matrix4{record->matrix};
  }
  return fallback;
}

}  // namespace ZR
