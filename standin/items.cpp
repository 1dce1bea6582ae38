#include "standin/items.h"

#include <algorithm>

#include "host/records/items.h"
#include "standin/sdk/exports.h"
#include "standin/shapes/brep_tessellator.h"
#include "standin/shapes/meshes.h"

namespace ZR::StandIn {
namespace {

void DescribeItem(const Item& item, RepresentationItemData& record) {
  record.tessellation = item.tessellation;
  record.coordinateSystem = item.coordinateSystem;
}

void DescribeBrepModel(const BrepModel& model, RiBrepModelData& record) {
  record.brepData = model.brepData;
}

void DescribePolyBrepModel(const PolyBrepModel& model, RiPolyBrepModelData& record) {
  record.isClosed = model.isClosed;
}

void DescribeCurve(const CurveItem& curve, RiCurveData& record) {
  record.wireBody = curve.wireBody;
}

void DescribePointSet(const PointSet& set, RiPointSetData& record, Loan& loan) {
  const auto points = loan.Elements(record.points, record.pointCount, set.points.size());
  std::ranges::transform(set.points, points.begin(), Vector3dData::From);
}

void DescribeSet(const ItemSet& set, RiSetData& record, Loan& loan) {
  loan.Array(record.items, record.itemCount, set.items);
}

void DescribeCoordinateSystem(const CoordinateSystem& system, RiCoordinateSystemData& record) {
  record.transformation = system.transformation;
}

void ComputeTessellation(Entity entity, const TessellationParameters* parameters) {
  Item& item = Get<Item>(entity);
  item.Tessellate(Checked(parameters));
  if (!item.tessellation) throw Refusal("nothing to tessellate");
}

// A tessellation that came with the model stays.
void ReleaseTessellation(Entity entity) {
  Item& item = Get<Item>(entity);
  if (item.computedTessellation.Get()) item.SetComputedTessellation({});
}

const Exports exports{
    Getter<DescribeItem>(),
    Getter<DescribeBrepModel>(),
    Getter<DescribePolyBrepModel>(),
    Getter<DescribeCurve>(),
    Getter<DescribePointSet>(),
    Getter<DescribeSet>(),
    Getter<DescribeCoordinateSystem>(),
    Function<&Api::KVXRiRepresentationItemComputeTessellation, ComputeTessellation>(),
    Function<&Api::KVXRiReleaseTessellation, ReleaseTessellation>(),
};

}  // namespace

void BrepModel::Tessellate(const TessellationParameters& parameters) {
  if (tessellation != computedTessellation.Get()) return;
  SetComputedTessellation(AddTess3D(TessellateBrep(brepData, parameters)));
}

void PolyWire::Tessellate(const TessellationParameters&) {
  if (!tessellation) SetComputedTessellation(AddTess3DWire(polylines));
}

PointSet& AddPointSet(std::vector<Vec3d> points) {
  PointSet& set = Add<PointSet>();
  set.points = std::move(points);
  return set;
}

ItemSet& AddSet(std::vector<Entity> items) {
  ItemSet& set = Add<ItemSet>();
  set.items = std::move(items);
  return set;
}

CoordinateSystem& AddCoordinateSystem(Entity transformation) {
  auto& system = Add<CoordinateSystem>();
  system.transformation = transformation;
  return system;
}

}  // namespace ZR::StandIn
