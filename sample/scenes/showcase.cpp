/*
 * Fills one root assembly section by section and wraps it in a model file; geometry must precede
 * markups, whose default view hides the root's first son.
 */
#include "sample/scenes/showcase.h"

#include "sample/scenes/scenes.h"

namespace ZR::Sample {

Entity BuildShowcase() {
  StandIn::Occurrence& root = StandIn::AddAssembly("showcase", {});
  root.filePath = "models/showcase.cad";
  AddShowcaseGeometry(root);
  AddShowcaseMarkups(root);
  AddShowcaseDrawing(root);
  StandIn::ModelFile& modelFile = StandIn::AddModelFile({root});
  modelFile.bimData = AddShowcaseSolids(root);
  return modelFile;
}

}  // namespace ZR::Sample
