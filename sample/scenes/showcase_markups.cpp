/*
 * Builds an annotated plate, then gives the root a note, layers, a filter and a default view. The
 * order in AddShowcaseMarkups matters: the default view takes the root's annotations and filters
 * as they are at that moment, so both must be set before it. It also refers to the root's first
 * son, which is the blocks only if the geometry section has run.
 */
#include "sample/scenes/showcase.h"

namespace ZR::Sample {
namespace {

using namespace StandIn;

// The same number ties together a layer's entry in the root, the graphics of the items on it and
// the filter.
constexpr uint32_t kBodyLayer = 1;
constexpr uint32_t kMarkupLayer = 2;

// Faces of a box.
constexpr uint32_t kLeftFace = 0;
constexpr uint32_t kRightFace = 1;
constexpr uint32_t kBottomFace = 4;
constexpr uint32_t kTopFace = 5;

constexpr uint32_t kPositionTolerance = 3;

// A line along the plate's top, and a text at its end.
Entity AddCallout(Vec3d from, Vec3d to, Text text) {
  // Starts as the identity, so the text is moved to the line's end but not turned. It is pushed
  // after the polyline, whose points are already in the plate's coordinates.
  Matrix4 atEnd;
  atEnd.SetTranslation(to);
  return MarkupWriter()
      .Polyline({from, to})
      .PushMatrix(atEnd)
      .Font(2)
      .Label(std::move(text))
      .PopMatrix();
}

// Completes the markup before it is wrapped in an annotation. A target can be a face, an edge or
// another markup, and gets a linked item of its own.
Entity Annotate(Markup& markup, Entity tessellation, const std::vector<Entity>& targets) {
  markup.tessellation = tessellation;
  markup.graphics = Graphics{.layer = kMarkupLayer};
  for (const Entity target : targets) markup.linkedItems.push_back(AddLinkedItem(target));
  return AddAnnotation(markup);
}

Occurrence& AddPlate() {
  BrepModel& body = AddBox({0, 0, 0}, {40, 20, 2});
  body.name = "plate body";
  body.graphics = Graphics{.style = AddColourStyle(0.5, 0.5, 0.5), .layer = kBodyLayer};
  const auto face = [&](uint32_t index) -> Entity {
    return AddTopologyReference(body.brepData, EntityType::Face, {index});
  };
  // An edge takes three indices where a face takes one; the first is that of the face.
  const Entity frontOfTop = AddTopologyReference(body.brepData, EntityType::Edge, {kTopFace, 0, 0});

  // The control frame refers to this datum twice: by its letter in AddRowDatum, and by a link to
  // the markup itself.
  DatumMarkup& datum = AddDatumFeature("Base", "A");
  GdtMarkup& position = AddGdt(
      "Position",
      {AddControlFrame({AddSemanticRow(kPositionTolerance, AddTolerance(0.05, ZoneShape::Diameter),
                                       {AddRowDatum("A")})})});
  Part& part = AddPart({body});
  part.annotations = {
      Annotate(AddDimension("Length", 40, {.upper = 0.1, .lower = -0.1}),
               AddCallout({0, -5, 2}, {40, -5, 2}, "A-B"), {face(kLeftFace), face(kRightFace)}),
      Annotate(datum, AddCallout({10, 20, 2}, {10, 25, 2}, "A"), {face(kBottomFace)}),
      Annotate(position, AddCallout({30, 20, 2}, {30, 25, 2}, "0.1 A"), {frontOfTop, datum}),
  };

  // It has a plane and no camera, so it is framed.
  MarkupView& top = Add<MarkupView>("Top");
  // The plate is 2 thick, so this plane holds its top face and the lines of the callouts.
  top.plane = AddPlane({.origin = {0, 0, 2}});
  top.annotations = {AddAnnotationSet(part.annotations)};
  part.views = {top};
  return AddOccurrence("plate", part, AddTranslation({0, -40, 0}));
}

Entity AddLayer(Text name, uint32_t index) {
  Layer& layer = Add<Layer>(std::move(name));
  layer.layer = index;
  return layer;
}

// It belongs to no face or part, so it bypasses Annotate and gets no linked items or layer here.
Entity AddScreenNote() {
  Markup& note = AddMarkup("Note", MarkupWriter().Font(1).Label("DO 8"));
  note.screenPosition = Point2{0.125, 0.75};
  return AddAnnotation(note);
}

// Shows the plate but not the first son, with everything above z = 4 cut away.
Entity AddDefaultView(const Occurrence& root, const Occurrence& plate) {
  Camera& camera = Add<Camera>();
  // Looks along +y and downwards: the target is 80 ahead and 60 below, which is 100 away.
  camera.position = {60, -80, 60};
  camera.target = {60, 0, 0};
  camera.up = {0, 0, 1};
  camera.xField = 1.5;

  // The visibility is set on the link, so the occurrence's own graphics stay as they are.
  const auto link = [&](Entity occurrence, bool shown) -> Entity {
    LinkedItem& item = AddLinkedItem(occurrence, occurrence);
    item.graphics = Graphics{.shown = shown};
    return item;
  };
  MarkupView& view = Add<MarkupView>("Overview");
  view.isDefault = true;
  // The plate ends at z = 2 and stays whole, while the taller post, 6 high, loses its upper 2.
  view.displayParameters = AddDisplayParameters(camera, {AddPlane({.origin = {0, 0, 4}})});
  view.annotations = root.annotations;
  // front() needs at least one son. If the plate were the first, it would be linked as both shown
  // and hidden.
  view.linkedItems = {link(plate, true), link(root.sons.front(), false)};
  view.filters = root.filters;
  return view;
}

}  // namespace

void AddShowcaseMarkups(Occurrence& root) {
  Occurrence& plate = AddPlate();
  root.sons.push_back(plate);
  root.annotations = {AddScreenNote()};
  root.layers = {AddLayer("bodies", kBodyLayer), AddLayer("markups", kMarkupLayer)};

  Filter& bodies = Add<Filter>("Bodies only");
  bodies.isActive = bodies.includesLayers = bodies.includesEntities = true;
  bodies.layers = {kBodyLayer};
  bodies.references = {AddReference(plate)};
  root.filters = {bodies};
  root.views = {AddDefaultView(root, plate)};
}

}  // namespace ZR::Sample
