/*
 * The host's tables are copied into a local value that the tree receives in one move at the end,
 * so an early return leaves the tree as it was. Entries are appended in the host's order, which
 * keeps material i and style i at position i.
 */
#include "convert/structure/writer/global_graphics.h"

#include "convert/structure/tree/model_tree.h"
#include "host/host_record.h"
#include "host/records/graphics.h"

namespace ZR {

void WriteGlobalGraphics(ModelTree& tree) {
  Entity global;
  if (Failed(Host().KVXGlobalGetPointer(&global))) return;
  const HostRecord<GlobalData> counts(global);
  if (!counts) return;

  GlobalGraphics tables;
  for (uint32_t i = 0; i < counts->colourCount; ++i) {
    // Colour i is requested by i times the stride and lands in elements 3i to 3i + 2 of the flat
    // list, so colour 2 fills 6 to 8.
    const HostRecord<RgbColourData> colour(i * kColourIndexStride);
    tables.colours.insert(tables.colours.end(), {colour->red, colour->green, colour->blue});
  }
  for (uint32_t i = 0; i < counts->materialCount; ++i) {
    const HostRecord<MaterialData> m(i);
    if (!m) return;
    tables.materials.push_back(
        {{m->ambientIndex, m->diffuseIndex, m->emissiveIndex, m->specularIndex},
         {m->ambientAlpha, m->diffuseAlpha, m->emissiveAlpha, m->specularAlpha},
         m->shininess});
  }
  for (uint32_t i = 0; i < counts->styleCount; ++i) {
    const HostRecord<StyleData> style(i);
    if (!style) return;
    tables.styles.push_back(
        {style->width, style->isMaterial != 0, style->colourOrMaterialIndex, style->transparency});
  }
  tree.SetGlobalGraphics(std::move(tables));
}

}  // namespace ZR
