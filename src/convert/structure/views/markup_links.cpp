/*
 * Gathers the placed markups of a part record into batches and works out which faces and edges
 * each one refers to. EnterMarkup stores a cascaded value in the innermost open occurrence and
 * CollectMarkupLinks reads it back, so collecting has to happen before that occurrence is left. A
 * depth-first walk follows links from markup to markup and turns topology references into indices,
 * with the face and edge lists of each B-rep kept after their first use.
 */
#include "convert/structure/views/markup_links.h"

#include "convert/appearance/material_resolver.h"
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

}  // namespace

// Without styles or an open occurrence nothing is stored, and CascadedValueOf then gives kNoLayer.
// A markup entered twice in one occurrence keeps the later value.
void MarkupLinks::EnterMarkup(Entity markup) {
  if (context_.styles && !values_.empty())
    values_.back()[markup] = context_.styles->GetCascadedValue();
}

// Looks in the innermost open occurrence only; a value stored for an outer one is not found.
uint32_t MarkupLinks::CascadedValueOf(Entity markup) const {
  if (values_.empty()) return kNoLayer;
  const auto found = values_.back().find(markup);
  return found != values_.back().end() ? found->second : kNoLayer;
}

void MarkupLinks::CollectMarkupLinks(const PartRecord& record, NodeId parent, Entity idContext,
                                     OccurrencePlace place) {
  for (const auto& [entity, instances] : record.Markups()) {
    const HostRecord<MarkupData> markup(entity);
    const HostRecord<RootBaseData> base(entity);
    // A markup whose records cannot be read gets no batch, and the others still do.
    if (!markup || !base) continue;

    context_.batches.Add(
        {.entity = entity,
         .instances = instances,
         .parent = parent,
         .name = std::string(HostText(base->name)),
         .markup = {markup->type, markup->subtype, ResolveMarkupLinks(record, entity)},
         .context = idContext,
         .cascadedValue = CascadedValueOf(entity),
         .place = place});
  }
}

// Depth first through the markups that link each other, each once.
std::vector<TopologyLink> MarkupLinks::ResolveMarkupLinks(const PartRecord& record, Entity markup) {
  struct OpenMarkup {
    HostRecord<MarkupData> data;
    size_t nextItem = 0;
  };
  std::vector<OpenMarkup> open;
  SeenSet<Entity> entered;
  const auto enter = [&](Entity next) {
    // Marking a markup on entry ends cycles: with A linked to B and B to A, the second A is not
    // pushed.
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
      // An unreadable reference closes the markup that holds it. Its remaining links are dropped,
      // those found so far stay, and the walk resumes with the markup beneath it on the stack.
      if (Failed(ResolveTopologyReference(record, target, links))) open.pop_back();
    } else if (IsMarkupKind(type) || type == EntityType::OtherLinkableMarkup) {
      // Pushing may reallocate the stack and leave top dangling, so nextItem has been advanced
      // before this and top is not used afterwards.
      enter(target);
    }
  }
  return links;
}

// Fails only when the reference itself cannot be read. A topology type that is not handled, or an
// index that leads nowhere, adds no link and still returns Ok.
Status MarkupLinks::ResolveTopologyReference(const PartRecord& record, Entity reference,
                                             std::vector<TopologyLink>& links) {
  const HostRecord<ReferenceOnTopologyData> data(reference);
  if (!data) return data.Status();
  const Store::InstanceKey instance = record.FindBrepInstance(data->brepData);
  const std::span<const uint32_t> path = data->Indices();

  const EntityType type = data->topologyType;
  if (type == EntityType::Edge || type == EntityType::CoEdge) {
    if (const std::optional<uint32_t> index = FindEdgeIndex(data->brepData, path)) {
      // A coedge is stored by the position of its edge too; only the kind tells the two apart.
      links.push_back(
          {instance, type == EntityType::Edge ? TopologyKind::Edge : TopologyKind::CoEdge, *index});
    }
  } else if (type == EntityType::Face && !path.empty() && FindFace(data->brepData, path[0])) {
    links.push_back({instance, TopologyKind::Face, path[0]});
  }
  return Status::Ok;
}

Entity MarkupLinks::FindFace(Entity brepData, uint32_t index) {
  std::vector<Entity>& faces = breps_[brepData].faces;
  if (faces.empty()) {
    const HostRecord<BrepFaceList> list(brepData);
    faces.assign(list->Faces().begin(), list->Faces().end());
  }
  return At(faces, index);
}

// The position among a B-rep's edges of the one reached through a face, a loop and a coedge.
std::optional<uint32_t> MarkupLinks::FindEdgeIndex(Entity brepData,
                                                   std::span<const uint32_t> path) {
  // A path of 2, 0, 3 means the fourth coedge in the first loop of the third face, so fewer than
  // three indices cannot name an edge.
  if (path.size() < 3) return std::nullopt;
  const HostRecord<FaceData> face(FindFace(brepData, path[0]));
  const HostRecord<LoopData> loop(At(face->Loops(), path[1]));
  const HostRecord<CoEdgeData> coEdge(At(loop->CoEdges(), path[2]));
  if (!coEdge->edge) return std::nullopt;

  auto& positions = breps_[brepData].edgePositions;
  if (positions.empty()) {
    const HostRecord<BrepEdgeList> list(brepData);
    // Emplace keeps the first position of a repeated edge while the count goes on: E, F, E, G
    // gives E 0, F 1 and G 3.
    for (uint32_t position = 0; const Entity edge : list->Edges())
      positions.emplace(edge, position++);
  }
  const auto found = positions.find(coEdge->edge);
  return found != positions.end() ? std::optional(found->second) : std::nullopt;
}

}  // namespace ZR
