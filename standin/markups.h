#pragma once

#include <array>
#include <optional>
#include <vector>

#include "standin/geometry.h"

namespace ZR::StandIn {

struct Markup : Kind<EntityType::Markup> {
  uint32_t markupType = 0;
  uint32_t subtype = 0;
  Entity tessellation;  // From a MarkupWriter.
  std::vector<Entity> leaders;
  std::vector<Entity> linkedItems;
  std::optional<Point2> screenPosition;
};

struct Leader : Named {
  Entity tessellation;
};

struct AnnotationItem : Kind<EntityType::AnnotationItem> {
  Entity markup;
};

struct AnnotationSet : Kind<EntityType::AnnotationSet> {
  std::vector<Entity> annotations;
};

struct AnnotationReference : Kind<EntityType::AnnotationReference> {
  std::vector<Entity> linkedItems;
};

struct Camera : Named {
  bool isOrthographic = false;
  Vec3d position = {0, 0, 1};
  Vec3d target;
  Vec3d up = {0, 1, 0};
  double xField = 1;
  double yField = 1;
};

struct DisplayParameters : Named {
  Entity camera;
  std::vector<Entity> clippingPlanes;
};

// It starts with graphics, since a view without any is passed over.
struct MarkupView : Named {
  MarkupView() { graphics = Graphics{}; }

  std::vector<Entity> annotations;
  Entity plane;
  Entity displayParameters;
  bool isDefault = false;
  std::vector<Entity> linkedItems;
  std::vector<Entity> filters;
  std::array<uint8_t, 6> flags{};
};

Markup& AddMarkup(Text name, Entity tessellation);
AnnotationItem& AddAnnotation(Entity markup);
AnnotationSet& AddAnnotationSet(std::vector<Entity> annotations);
DisplayParameters& AddDisplayParameters(Entity camera, std::vector<Entity> clippingPlanes = {});

}  // namespace ZR::StandIn
