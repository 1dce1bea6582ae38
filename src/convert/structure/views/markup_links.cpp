#include "convert/structure/views/markup_links.h"

#include <algorithm>
#include <optional>

#include "convert/structure/writer/writer_context.h"
#include "host/records/markups.h"
#include "host/records/references.h"
#include "host/records/root_base.h"
#include "traversal/seen_set.h"

namespace ZR {
namespace {

// Null for an index that lies outside the list, as one from a file may.
Entity At(std::span<const Entity> entities, uint32_t index) {
  return index < entities.size() ? entities[index] : Entity{};
}

// The position among a B-rep's edges of the one reached through a face, a loop and a coedge.
std::optional<uint32_t> FindEdgeIndex(Entity brepData, std::span<const uint32_t> path) {
  if (path.size() < 3) return std::nullopt;
  const HostRecord<BrepFaceList> faces(brepData);
  const HostRecord<FaceData> face(At(faces->Faces(), path[0]));
  const HostRecord<LoopData> loop(At(face->Loops(), path[1]));
  const HostRecord<CoEdgeData> coEdge(At(loop->CoEdges(), path[2]));
  if (!coEdge->edge) return std::nullopt;

  const HostRecord<BrepEdgeList> list(brepData);
  const std::span<const Entity> edges = list->Edges();
  const auto found = std::ranges::find(edges, coEdge->edge);
  if (found == edges.end()) return std::nullopt;
  return static_cast<uint32_t>(found - edges.begin());
}

Status ResolveTopologyReference(const PartRecord& record, Entity entity,
                                std::vector<TopologyLink>& links) {
  const HostRecord<ReferenceOnTopologyData> reference(entity);
  if (!reference) return reference.Status();
  const Store::InstanceKey instance = record.FindBrepInstance(reference->brepData);
  const std::span<const uint32_t> path = reference->Indices();

  const EntityType type = reference->topologyType;
  if (type == EntityType::Edge || type == EntityType::CoEdge) {
    if (const std::optional<uint32_t> index = FindEdgeIndex(reference->brepData, path)) {
      links.push_back(
          {instance, type == EntityType::Edge ? TopologyKind::Edge : TopologyKind::CoEdge, *index});
    }
  } else if (type == EntityType::Face && !path.empty() &&
             At(HostRecord<BrepFaceList>(reference->brepData)->Faces(), path[0])) {
    links.push_back({instance, TopologyKind::Face, path[0]});
  }
  return Status::Ok;
}

// Depth first through the markups that link each other, each once.
std::vector<TopologyLink> ResolveMarkupLinks(const PartRecord& record, Entity markup) {
  struct OpenMarkup {
    HostRecord<MarkupData> data;
    size_t nextItem = 0;
  };
  std::vector<OpenMarkup> open;
  SeenSet<Entity> entered;
  const auto enter = [&](Entity next) {
    if (entered.Insert(next)) open.push_back({HostRecord<MarkupData>(next)});
  };

  std::vector<TopologyLink> links;
  for (enter(markup); !open.empty();) {
    OpenMarkup& top = open.back();
    if (top.nextItem == top.data->LinkedItems().size()) {
      open.pop_back();
      continue;
    }
    const Entity target =
        HostRecord<EntityReferenceData>(top.data->LinkedItems()[top.nextItem++])->entity;
    const EntityType type = TypeOf(target);
    if (type == EntityType::ReferenceOnTopology) {
      if (Failed(ResolveTopologyReference(record, target, links))) open.pop_back();
    } else if (IsMarkupKind(type) || type == EntityType::OtherLinkableMarkup) {
      enter(target);
    }
  }
  return links;
}

}  // namespace

void CollectMarkupLinks(WriterContext& context, const PartRecord& record,
                        const MarkupValues& values, NodeId parent, Entity idContext) {
  for (const auto& [entity, instances] : record.Markups()) {
    const HostRecord<MarkupData> markup(entity);
    const HostRecord<RootBaseData> base(entity);
    if (!markup || !base) continue;

    const auto value = values.find(entity);
    context.batches.Add(
        {.entity = entity,
         .instances = instances,
         .parent = parent,
         .name = std::string(HostText(base->name)),
         .markup = {markup->type, markup->subtype, ResolveMarkupLinks(record, entity)},
         .context = idContext,
         .cascadedValue = value != values.end() ? value->second : kNoLayer});
  }
}

}  // namespace ZR
