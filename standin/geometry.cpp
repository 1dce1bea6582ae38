/*
 * Converts frames and matrices into API records and builds the transformations, lines and planes
 * that other objects refer to. A Placement feeds both sides: its matrix serves to compute points
 * and its record answers the getters, so the two must agree on axes, scale and mirroring. MatrixOf
 * brings both kinds of transformation down to a matrix, which spares its callers the distinction.
 */
#include "standin/geometry.h"

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeCartesian(const CartesianTransformation& transformation,
                       CartesianTransformationData& record) {
  record = transformation.placement.ToRecord();
}

void DescribeGeneral(const GeneralTransformation& transformation,
                     GeneralTransformationData& record) {
  record.matrix = transformation.matrix.elements;
}

void CreateGeneral(const GeneralTransformationData* data, Entity* out) {
  const GeneralTransformationData& record = Checked(data);
  Entity& entity = Required(out);
  GeneralTransformation& created = Create<GeneralTransformation>();
  // The elements keep the record's order, so DescribeGeneral gives back what was passed in.
  created.matrix = {record.matrix};
  entity = created;
}

void DescribePlane(const Plane& plane, PlaneData& record) {
  record.placement = plane.placement.ToRecord();
}

const Exports exports{
    Getter<DescribeCartesian>(),
    Getter<DescribeGeneral>(),
    Getter<DescribePlane>(),
    Function<&Api::KVXMiscGeneralTransformationCreate, CreateGeneral>(),
};

}  // namespace

Matrix4 Placement::ToMatrix() const {
  // The cross product takes the axes before scaling. With scales 2, 3 and 4 the third axis gets
  // length 4; scaled axes would make it 24. This expects unit axes at right angles.
  const Vec3d thirdAxis = CrossProduct(firstAxis, secondAxis) * (mirrored ? -1.0 : 1.0);
  return Matrix4::FromAxes(firstAxis * scale.x, secondAxis * scale.y, thirdAxis * scale.z, origin);
}

CartesianTransformationData Placement::ToRecord() const {
  using namespace TransformationBehaviour;
  // The third axis isn't in the record, so a reader has to derive it from the other two and the
  // mirror flag. Translation and rotation are flagged even for the identity.
  return {.origin = Vector3dData::From(origin),
          .firstAxis = Vector3dData::From(firstAxis),
          .secondAxis = Vector3dData::From(secondAxis),
          .scale = Vector3dData::From(scale),
          .behaviour = kTranslate | kRotate | (mirrored ? kMirror : 0)};
}

BoundingBoxData ToRecord(const Box3d& box) {
  // A caller can't tell this answer from a box that is just the origin.
  if (!box.IsValid()) return {};
  return {.min = Vector3dData::From(box.min), .max = Vector3dData::From(box.max)};
}

CartesianTransformation& AddPlacement(const Placement& placement) {
  auto& transformation = Add<CartesianTransformation>();
  transformation.placement = placement;
  return transformation;
}

CartesianTransformation& AddTranslation(Vec3d offset) { return AddPlacement({.origin = offset}); }

GeneralTransformation& AddTransformation(const Matrix4& matrix) {
  auto& transformation = Add<GeneralTransformation>();
  transformation.matrix = matrix;
  return transformation;
}

Matrix4 MatrixOf(Entity transformation) {
  // Find gives null for another kind instead of failing, so the kinds can be tried in turn.
  if (const auto* general = Find<GeneralTransformation>(transformation)) return general->matrix;
  const auto* cartesian = Find<CartesianTransformation>(transformation);
  return cartesian != nullptr ? cartesian->placement.ToMatrix() : Matrix4{};
}

// The interval keeps its default of 0 to 1, which is what Line::PointAt expects.
Line& AddLine(Vec3d start, Vec3d end) {
  Line& line = Add<Line>();
  line.start = start;
  line.end = end;
  return line;
}

// The placement's scale stretches the parameters: with scale.x at 2, u = 3 lies 6 along the first
// axis.
Plane& AddPlane(const Placement& placement) {
  Plane& plane = Add<Plane>();
  plane.placement = placement;
  return plane;
}

}  // namespace ZR::StandIn
