// The builder's lookups, and the events of everything that owns geometry.

#include "convert/structure/instances/instance_tree_builder.h"

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/structure/instances/default_view_camera.h"
#include "host/records/root_base.h"
#include "zr/store/file_system.h"

namespace ZR {
namespace {

template <typename Map>
auto* FindValue(Map& map, const typename Map::key_type& key) {
  const auto found = map.find(key);
  return found != map.end() ? &found->second : nullptr;
}

bool HasDrawings(const PartDefinitionHolder& part) { return part->drawingModelCount != 0; }

}  // namespace

InstanceTreeBuilder::InstanceTreeBuilder(LoggerMessageSink& sink, VisitorContainer& owner,
                                         bool convertMarkups, const PerPartOptions* perPartOptions,
                                         std::string configurationName,
                                         Store::FileSystem* fileSystem, PartNamer* partNamer)
    : TreeVisitor(owner),
      convertMarkups_(convertMarkups),
      configurationName_(std::move(configurationName)),
      perPartOptions_(perPartOptions),
      partNamer_(partNamer) {
  if (perPartOptions != nullptr && partNamer != nullptr) {
    partModels_.emplace(*perPartOptions, sink, Store::FileSystem::OrDefault(fileSystem));
  }
}

void InstanceTreeBuilder::SetModel(Store::Model* model) {
  fills_.SetModel(model);
  instances_.SetModel(model);
}

// --- Lookups ---

PartRecord* InstanceTreeBuilder::FindPartRecord(OccurrencePlace place) {
  return FindValue(partRecords_, place);
}

PartRecord* InstanceTreeBuilder::FindSetRecord(Entity set, OccurrencePlace place) {
  return FindValue(setRecords_, {set, place});
}

PartRecord* InstanceTreeBuilder::FindViewRecord(Entity view, OccurrencePlace place) {
  return FindValue(viewRecords_, {view, place});
}

PartRecord* InstanceTreeBuilder::FindPartRecord(Entity occurrence) {
  const OccurrencePlace* place = FindValue(latestPlaces_, occurrence);
  return place != nullptr ? FindPartRecord(*place) : nullptr;
}

const PhysicalProperties* InstanceTreeBuilder::FindItemProperties(Entity item) const {
  return FindValue(properties_, item);
}

const Box3d* InstanceTreeBuilder::FindItemBox(Entity markup, OccurrencePlace place) const {
  const auto* extent = instances_.FindMarkupExtent(markup, place);
  return extent != nullptr ? &extent->worldBox : nullptr;
}

const Box3d* InstanceTreeBuilder::FindItemSecondBox(Entity markup, OccurrencePlace place) const {
  const auto* extent = instances_.FindMarkupExtent(markup, place);
  return extent != nullptr ? &extent->secondBox : nullptr;
}

const Matrix4* InstanceTreeBuilder::FindItemMatrix(Entity markup, OccurrencePlace place) const {
  const auto* extent = instances_.FindMarkupExtent(markup, place);
  return extent != nullptr ? &extent->globalMatrix : nullptr;
}

ConfigurationBits InstanceTreeBuilder::GetOccurrenceFlags(Entity occurrence) const {
  const HostRecord<ProductOccurrenceData> record(occurrence);
  if (record->kind == kAlwaysSelectedOccurrenceKind) return {true, true};
  if ((record->productFlags & ProductFlag::kConfiguration) == 0) return {};

  const bool selected =
      configurationName_.empty()
          ? (record->productFlags & ProductFlag::kDefault) != 0
          : HostText(HostRecord<RootBaseData>(occurrence)->name) == configurationName_;
  return {.configuration = true, .selected = selected};
}

// --- Occurrences and views ---

Status InstanceTreeBuilder::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  TreeVisitor::EnterProductOccurrence(occurrence);
  openOccurrences_.push_back({occurrence.GetEntity(), occurrence.place});
  open_.Open();
  if (partModels_) OpenPartModel(occurrence);
  return Status::Ok;
}

Status InstanceTreeBuilder::LeaveProductOccurrence(const ProductOccurrenceHolder&) {
  if (!open_.Items().empty()) PreparePartRecord();
  open_.Close();
  openOccurrences_.pop_back();
  return Status::Ok;
}

Status InstanceTreeBuilder::EnterDrawingView(const DrawingViewHolder&) {
  open_.Open();
  return Status::Ok;
}

// A view that holds no geometry itself gets no record here, and neither does an occurrence.
Status InstanceTreeBuilder::LeaveDrawingView(const DrawingViewHolder& view) {
  if (!open_.Items().empty()) CloseOwner(ViewRecord(view.GetEntity()));
  open_.Close();
  return Status::Ok;
}

void InstanceTreeBuilder::CloseOwner(PartRecord& record) { EmitInstances(record, record); }

Status InstanceTreeBuilder::EnterMarkupView(const MarkupViewHolder& view) {
  if (materials_ && materials_->IsRemovedTarget(view.GetEntity())) return Status::Ok;
  return ReadDefaultViewCamera(view, camera_);
}

// --- Parts and sets ---

// A part with drawings is built anew on every walk, and what it holds belongs to its drawing views
// or else to the occurrence.
Status InstanceTreeBuilder::EnterPartDefinition(const PartDefinitionHolder& part) {
  if (HasDrawings(part)) {
    drawingsSeen_ = true;
    return Status::Ok;
  }
  // The meshes of an earlier walk are of no use in a model of the part's own.
  SetReuse(collections_.contains(part.GetEntity()) && !IsPartModelOpen());
  OpenCollection(part.GetEntity());
  return Status::Ok;
}

Status InstanceTreeBuilder::LeavePartDefinition(const PartDefinitionHolder& part) {
  SetReuse(false);
  if (!HasDrawings(part) || IsPartModelOpen()) PreparePartRecord();
  if (!HasDrawings(part)) open_.Close();
  if (IsPartModelOpen()) FinishPartModel();
  return Status::Ok;
}

Status InstanceTreeBuilder::EnterRiSet(const RiSetHolder& set) {
  OpenCollection(set.GetEntity());
  return Status::Ok;
}

Status InstanceTreeBuilder::LeaveRiSet(const RiSetHolder& set) {
  PrepareSetRecord(set.GetEntity());
  open_.Close();
  return Status::Ok;
}

void InstanceTreeBuilder::PreparePartRecord() { CloseOwner(OccurrenceRecord()); }

void InstanceTreeBuilder::PrepareSetRecord(Entity set) {
  EmitInstances(setRecords_[{set, CurrentOccurrence().place}], OccurrenceRecord());
}

InstanceTreeBuilder::OpenOccurrence InstanceTreeBuilder::CurrentOccurrence() const {
  return openOccurrences_.empty() ? OpenOccurrence{} : openOccurrences_.back();
}

// The record of the occurrence that is being walked, at its place. Lookups by the occurrence
// alone find the record of its latest place.
PartRecord& InstanceTreeBuilder::OccurrenceRecord() {
  const OpenOccurrence open = CurrentOccurrence();
  latestPlaces_[open.entity] = open.place;
  return partRecords_[open.place];
}

// A part with drawings is walked under each of its occurrences, and each walk of a view has the
// record at that occurrence's place.
PartRecord& InstanceTreeBuilder::ViewRecord(Entity view) {
  return viewRecords_[{view, CurrentOccurrence().place}];
}

// The fills that have been placed since the last call go along with the items.
void InstanceTreeBuilder::EmitInstances(PartRecord& record, PartRecord& linkRecord) {
  if (open_.Items().empty()) return;
  instances_.EmitInstances(open_.Items(), record, linkRecord);
  record.AddFills(fills_.TakeInstances());
  open_.ClearItems();
}

void InstanceTreeBuilder::OpenCollection(Entity owner) {
  MeshCollection& meshes = collections_[owner];
  if (!reuse_) meshes.clear();
  open_.Open(&meshes);
}

void InstanceTreeBuilder::SetReuse(bool reuse) {
  reuse_ = reuse;
  if (meshes_) meshes_->SetPartKnown(reuse);
}

}  // namespace ZR
