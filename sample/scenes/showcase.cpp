#include "sample/scenes/showcase.h"

#include "sample/scenes/scenes.h"

namespace ZR::Sample {

Entity BuildShowcase() {
  StandIn::Occurrence& root = StandIn::AddAssembly("showcase", {});
  root.filePath = "models/showcase.cad";
  AddShowcaseGeometry(root);
  return StandIn::AddModelFile({root});
}

}  // namespace ZR::Sample
