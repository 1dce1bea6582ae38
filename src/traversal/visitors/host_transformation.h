#pragma once

#include "base/matrix4.h"
#include "host/records/geometry.h"

namespace ZR {

// The third axis is the cross product of the record's two, turned round when the record mirrors.
Matrix4 HostCartesianToMatrix(const CartesianTransformationData& record);

// The matrix of a cartesian or a general transformation. For a null entity, any other type, or one
// that the host can't read, it is `fallback`.
Matrix4 HostTransformationToMatrix(Entity transformation, const Matrix4& fallback = {});

// The matrix of a host transformation, and where that puts an entity in the model.
class TransformationHolder {
 public:
  explicit TransformationHolder(Entity transformation)
      : local_(HostTransformationToMatrix(transformation)) {}

  const Matrix4& GetLocalMatrix() const { return local_; }

  // The identity until one of the two below has been called.
  const Matrix4& GetGlobalMatrix() const { return global_; }
  void SetGlobalMatrix(const Matrix4& global) { global_ = global; }
  void SetParent(const Matrix4& parent) { global_ = parent * local_; }

 private:
  Matrix4 global_;
  Matrix4 local_;
};

}  // namespace ZR
