/*
 * Adds four solids of one colour in an assembly of their own and describes them as BIM elements.
 * The storey stands for the assembly and contains all four; the opening is related to the last,
 * the torus.
 */
#include "sample/scenes/showcase.h"

namespace ZR::Sample {

using namespace StandIn;

Entity AddShowcaseSolids(Occurrence& root) {
  Occurrence& solids = AddAssembly("solids", {}, AddTranslation({60, -20, 0}));
  root.sons.push_back(solids);
  const uint32_t steel = AddColourStyle(0.6, 0.6, 0.7);
  // Returns the BIM element, not the occurrence, because the relations below are between elements.
  const auto add = [&](const char* name, BrepModel& model) -> Entity {
    model.graphics = Graphics{.style = steel};
    solids.sons.push_back(AddOccurrence(name, AddPart({model})));
    return AddBimElement(name, name, solids.sons.back());
  };

  // Along the x axis, and modelled at a tenth of its size.
  BrepModel& cylinder = AddCylinder(
      {.origin = {0, 0, 0.5}, .firstAxis = {0, 1, 0}, .secondAxis = {0, 0, 1}}, 0.25, 1);
  // The scale of 10 turns the 0.25 and 1 given above into 2.5 and 10.
  Get<TopologyContext>(Get<Brep>(cylinder.brepData).context).scale = 10;

  // A braced list is evaluated from left to right, so the sons keep this order and elements.back()
  // is the torus.
  const std::vector<Entity> elements = {
      add("cylinder", cylinder),
      add("cone", AddCone({.origin = {20, 0, 0}}, 4, 1, 3)),
      add("sphere", AddSphere({.origin = {35, 0, 3}}, 3)),
      add("torus", AddTorus({.origin = {50, 0, 1}}, 4, 1)),
  };
  const Entity storey = AddBimElement("storey", "Ground floor", solids);
  const Entity opening = AddBimElement("opening", "Bore");  // it has no geometry
  return AddBimModel({
      AddBimRelation(EntityType::BimContainedInSpatialStructure, storey, elements),
      AddBimRelation(EntityType::BimVoidsElement, elements.back(), {opening}),
  });
}

}  // namespace ZR::Sample
