#include "standin/markups.h"

#include "host/records/markups.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeMarkup(const Markup& markup, MarkupData& record, Loan& loan) {
  record.type = markup.markupType;
  record.subtype = markup.subtype;
  loan.Array(record.leaders, record.leaderCount, markup.leaders);
  loan.Array(record.linkedItems, record.linkedItemCount, markup.linkedItems);
  record.tessellation = markup.tessellation;
}

void GetScreenLocation(Entity entity, uint8_t* isScreenLocation, MarkupPositionData* position,
                       Vector2dData* screenPosition) {
  const Markup& markup = Get<Markup>(entity);
  Checked(position) = {};
  Checked(screenPosition) = markup.screenPosition.value_or(Point2{}).ToRecord();
  Required(isScreenLocation) = markup.screenPosition.has_value();
}

void DescribeLeader(const Leader& leader, LeaderData& record) {
  record.tessellation = leader.tessellation;
}

void DescribeItem(const AnnotationItem& item, AnnotationItemData& record) {
  record.markup = item.markup;
}

void DescribeSet(const AnnotationSet& set, AnnotationSetData& record, Loan& loan) {
  loan.Array(record.annotations, record.annotationCount, set.annotations);
}

void DescribeReference(const AnnotationReference& reference, AnnotationReferenceData& record,
                       Loan& loan) {
  loan.Array(record.linkedItems, record.linkedItemCount, reference.linkedItems);
}

void DescribeView(const MarkupView& view, MarkupViewData& record, Loan& loan) {
  loan.Array(record.annotations, record.annotationCount, view.annotations);
  record.plane = view.plane;
  record.displayParameters = view.displayParameters;
  record.isDefault = view.isDefault;
  loan.Array(record.linkedItems, record.linkedItemCount, view.linkedItems);
  loan.Array(record.filters, record.filterCount, view.filters);
}

void DescribeViewFlags(const MarkupView& view, MarkupViewFlagsData& record) {
  record.flags = view.flags;
}

void DescribeDisplay(const DisplayParameters& display, SceneDisplayParametersData& record,
                     Loan& loan) {
  record.camera = display.camera;
  loan.Array(record.clippingPlanes, record.clippingPlaneCount, display.clippingPlanes);
}

void DescribeCamera(const Camera& camera, CameraData& record) {
  record.isOrthographic = camera.isOrthographic;
  record.position = Vector3dData::From(camera.position);
  record.target = Vector3dData::From(camera.target);
  record.up = Vector3dData::From(camera.up);
  record.xField = camera.xField;
  record.yField = camera.yField;
}

const Exports exports{
    Getter<DescribeMarkup>(),
    Getter<DescribeLeader>(),
    Getter<DescribeItem>(),
    Getter<DescribeSet>(),
    Getter<DescribeReference>(),
    Getter<DescribeView>(),
    Getter<DescribeViewFlags>(),
    Getter<DescribeDisplay>(),
    Getter<DescribeCamera>(),
    Function<&Api::KVXMarkupPositionIsScreenLocation, GetScreenLocation>(),
};

}  // namespace

Markup& AddMarkup(Text name, Entity tessellation) {
  Markup& markup = Add<Markup>(std::move(name));
  markup.tessellation = tessellation;
  return markup;
}

AnnotationItem& AddAnnotation(Entity markup) {
  auto& item = Add<AnnotationItem>();
  item.markup = markup;
  return item;
}

AnnotationSet& AddAnnotationSet(std::vector<Entity> annotations) {
  auto& set = Add<AnnotationSet>();
  set.annotations = std::move(annotations);
  return set;
}

DisplayParameters& AddDisplayParameters(Entity camera, std::vector<Entity> clippingPlanes) {
  auto& display = Add<DisplayParameters>();
  display.camera = camera;
  display.clippingPlanes = std::move(clippingPlanes);
  return display;
}

}  // namespace ZR::StandIn
