/*
 * Keeps one table of scenes that yields both the list of names and the builder to call, so a new
 * row is enough to make a scene selectable.
 */
#include "sample/scenes/scenes.h"

#include <stdexcept>

#include "standin/standin.h"

namespace ZR::Sample {
namespace {

struct Scene {
  std::string_view name;
  Entity (*build)(uint32_t size);
  uint32_t defaultSize = 0;
};

// Captureless lambdas fit the builders that take no size to the common signature; a size given for
// those scenes is ignored.
constexpr Scene kScenes[] = {
    {"showcase", [](uint32_t) { return BuildShowcase(); }},
    {"cube", [](uint32_t) { return BuildCube(); }},
    {"empty", [](uint32_t) { return BuildEmpty(); }},
    {"terrain", BuildTerrain, 200'000},
    {"assembly", BuildAssembly, 1'000},
    {"subassemblies", BuildSubassemblies, 1'000},
    {"styled", BuildStyled, 1'000},
};

}  // namespace

using namespace StandIn;

Entity BuildCube() {
  BrepModel& cube = AddBox({0, 0, 0}, {10, 10, 10});
  cube.graphics = Graphics{.style = AddColourStyle(1, 0, 0)};
  return AddModelFile({AddOccurrence("cube", AddPart({cube}))});
}

Entity BuildEmpty() { return AddModelFile({}); }

std::vector<std::string> SceneNames() {
  std::vector<std::string> names;
  for (const Scene& scene : kScenes) names.emplace_back(scene.name);
  return names;
}

// Names must match exactly. Terrain without a size gets 200,000 triangles, which makes ten tiles
// of 20,000; an explicit 0 replaces the default and gives none.
Entity BuildScene(std::string_view name, std::optional<uint32_t> size) {
  for (const Scene& scene : kScenes) {
    if (scene.name == name) return scene.build(size.value_or(scene.defaultSize));
  }
  throw std::invalid_argument("There is no scene named " + std::string(name));
}

}  // namespace ZR::Sample
