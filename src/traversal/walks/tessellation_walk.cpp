/*
 * Reports an item's tessellation to the container. WalkAnyTessellation gets the record from
 * ReadTessellatedItem, asks the host for the tessellation's type and hands it to the matching
 * walk. Only the 3D kind has anything nested inside it, namely its faces.
 */
#include "traversal/walks/tessellation_walk.h"

namespace ZR {

void WalkTess3D(const Tess3DHolder& tess3D, VisitorContainer& container) {
  container.EnterTess3D(tess3D);
  for (uint32_t index = 0; index < tess3D->Faces().size(); ++index) {
    const TessFaceView face(tess3D, index);
    container.EnterTessFace(face);
    container.LeaveTessFace(face);
  }
  container.LeaveTess3D(tess3D);
}

void WalkTess3DWire(const Tess3DWireHolder& wire, VisitorContainer& container) {
  container.EnterTess3DWire(wire);
  container.LeaveTess3DWire(wire);
}

void WalkTessMarkup(const TessMarkupHolder& markup, VisitorContainer& container) {
  container.EnterTessMarkup(markup);
  container.LeaveTessMarkup(markup);
}

HostRecord<RepresentationItemData> ReadTessellatedItem(Entity item) {
  HostRecord<RepresentationItemData> record(item);
  // An item that already has a tessellation keeps it, so the host computes at most once per call.
  if (record && !record->tessellation) {
    const auto parameters = TessellationParameters();
    Host().KVXRiRepresentationItemComputeTessellation(item, &parameters);
    // The first record was filled before the computation, so it must be read again to show the new
    // tessellation. The status of this second read is the one the caller sees.
    record.Fetch(item);
  }
  return record;
}

// An item without a tessellation, or with one of another type, reports nothing and still succeeds.
Status WalkAnyTessellation(Entity item, VisitorContainer& container) {
  HostRecord<RepresentationItemData> record = ReadTessellatedItem(item);
  if (!record) return record.Status();

  if (const Entity tessellation = record->tessellation) {
    EntityType type = EntityType::Unknown;
    if (const Status status = Host().KVXEntityGetType(tessellation, &type); Failed(status)) {
      return status;
    }
    switch (type) {
      case EntityType::Tess3D: WalkTess3D(Tess3DHolder(tessellation), container); break;
      case EntityType::Tess3DWire: WalkTess3DWire(Tess3DWireHolder(tessellation), container); break;
      case EntityType::TessMarkup: WalkTessMarkup(TessMarkupHolder(tessellation), container); break;
      default: break;
    }
  }
  // The record is held until the walk is over, and a failure to release it becomes the result.
  return record.Release();
}

}  // namespace ZR
