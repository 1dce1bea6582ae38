// Uses the store without any host: makes the model "triangle" in the current directory, and
// streams it to triangle.zrs.

#include <zr/store/cache.h>

int main() {
  using namespace ZR::Store;
  Cache cache = Cache::Create();
  Model model = cache.CreateModel("triangle");
  model.IncludeModel(model);  // a stream shows a model wherever it is included

  const ZR::Vec3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const MeshKey mesh = model.InsertMesh({.points = points, .faceElements = {{0, 1, 2}}});
  const MaterialKey red = model.InsertColourMaterial({1, 0, 0, 1});
  model.InsertInstance({.mesh = mesh, .materials = {red, red, red}});

  model.PrepareStream(/*mode=*/1);
  model.GenerateZrs("triangle.zrs");
}
