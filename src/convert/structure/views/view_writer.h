#pragma once

#include <optional>

#include "convert/structure/views/occurrence_filters.h"
#include "convert/structure/writer/writer_context.h"
#include "traversal/holders.h"

namespace ZR {

// Turns the host's saved views into view nodes. A view may name anything in the model, so it is
// only noted when the walk meets it, and converted at the end. One whose camera or planes can't be
// read gets no node; an annotation that can't be read is left out of its view.
class ViewWriter {
 public:
  ViewWriter(WriterContext& context, const OccurrenceFilters& filters)
      : context_(context), filters_(filters) {}

  // A default view also decides which markups are shown at first.
  Status EnterMarkupView(const MarkupViewHolder& view);

 private:
  struct Annotations;

  Status TakeDefaultView(const MarkupViewHolder& view);
  // The occurrence that the view belongs to, with its node and its place.
  struct ViewOwner {
    Entity occurrence;
    NodeId node;
    OccurrencePlace place;
  };

  Status ConvertMarkupView(Entity entity, const ViewOwner& owner, const Matrix4& placement);
  Status CollectAnnotations(std::span<const Entity> entities, OccurrencePlace place,
                            Annotations& annotations) const;
  std::optional<ViewOutline> AddOutline(const PlaneData& plane, const Annotations& annotations);
  Store::MaterialKey OutlineMaterial();

  WriterContext& context_;
  const OccurrenceFilters& filters_;
  bool defaultViewSelects_ = true;  // what the last readable flags of a default view said
  std::optional<Store::MaterialKey> outlineMaterial_;
};

}  // namespace ZR
