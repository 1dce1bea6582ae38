// Representation items. Markups and drawings are in mesh_builder_markups.cpp.

#include "convert/geometry/mesh_builder.h"

#include <utility>

#include "base/scope_exit.h"
#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh/axis_triad.h"
#include "convert/geometry/mesh/levels_of_detail.h"
#include "convert/geometry/mesh/wire_mesh.h"

namespace ZR {
namespace {

using ComputeProperties = decltype(HostApiTable::KVXComputePhysicalProperties);

std::optional<PhysicalPropertiesData> PropertiesOf(Entity model, ComputeProperties compute) {
  auto properties = PhysicalPropertiesData();
  // A failed computation leaves the item without properties but does not stop the walk.
  if (Failed(compute(model, nullptr, &properties))) return std::nullopt;
  return properties;
}

}  // namespace

MeshBuilder::MeshBuilder(VisitorContainer& owner, const MeshBuilderOptions& options,
                         Store::Model* model)
    : TessellationVisitor(owner, /*decodeFaces=*/false),
      options_(options),
      model_(model),
      faces_(mesh_, {.flipV = options.flipV,
                     .dropNormals = options.dropNormals,
                     .noFaceWires = options.noFaceWires}) {}

// Both containers hold keys of the earlier model, which would name the wrong things in the new
// one. The face maps may stay, since they hold element numbers and no keys.
void MeshBuilder::SetModel(Store::Model* model) {
  model_ = model;
  triadPlaceholders_.clear();
  markupMaps_.clear();
}

ExtractorResults MeshBuilder::TakeExtractorResults() {
  return std::exchange(extractorResults_, {});
}

// Clears what belongs to one item. lastMeshKey_ stays, because counting without a model continues
// from it.
void MeshBuilder::StartItem(Entity entity) {
  entity_ = entity;
  item_ = {};
  shell_.Clear();
  brepEdgeFlags_.clear();
}

void MeshBuilder::CountMesh() { Publish({lastMeshKey_.id + 1}); }

void MeshBuilder::Publish(Store::MeshKey mesh) { item_.mesh = lastMeshKey_ = mesh; }

// Stores the faces, wires or points that are in the buffers.
void MeshBuilder::InsertMesh() {
  // For a known part the buffers still hold some other mesh, so no box is taken from them. The box
  // comes before the model check because it is wanted without a model too.
  if (!partKnown_) item_.box = mesh_.BoxOfPoints();
  if (model_ == nullptr) return CountMesh();
  if (partKnown_) return;

  // Finish is called this late so that the record sees the arrays after feature extraction has
  // changed them.
  Publish(model_->InsertMesh(mesh_.Finish()));
  if (inGroup_ && materials_) markup_.Absorb(mesh_, faceRuns_, *materials_);
}

Status MeshBuilder::EnterRepresentationItem(const RepresentationItemHolder& item) {
  StartItem(item.GetEntity());
  return Status::Ok;
}

// B-rep and poly-B-rep models.

Status MeshBuilder::EnterRiBrepModel(const RiBrepModelHolder& model) {
  if (options_.computeProperties) {
    item_.properties = PropertiesOf(model.GetEntity(), Host().KVXComputePhysicalProperties);
  }
  return Status::Ok;
}

Status MeshBuilder::EnterRiPolyBrepModel(const RiPolyBrepModelHolder& model) {
  shell_.closed = model->isClosed != 0;
  if (options_.computeProperties) {
    item_.properties = PropertiesOf(model.GetEntity(), Host().KVXComputePolyBrepPhysicalProperties);
  }
  return Status::Ok;
}

Status MeshBuilder::LeaveRiBrepModel(const RiBrepModelHolder& model) {
  // Without a model the B-rep takes a number of its own here, besides those that InsertMesh
  // counted for its tessellations.
  if (model_ == nullptr) {
    CountMesh();
    return Status::Ok;
  }
  // A known part has made no mesh: its instances go on using the selector of the first walk.
  const bool wantsLevels = options_.levelsOfDetail && item_.mesh != Store::kEmptyMesh;
  return wantsLevels ? BuildLevelsOfDetail(model.GetEntity()) : Status::Ok;
}

// The coarser tessellations come back to this visitor as events, like the model's own.
Status MeshBuilder::BuildLevelsOfDetail(Entity brepModel) {
  // Walking a level runs the same handlers again, and they overwrite the mesh, box and material
  // map in item_. The finest item is therefore set aside and put back afterwards.
  BuiltItem finest = item_;
  std::vector<Store::MeshKey> levels = {finest.mesh};

  inExtraLevel_ = true;
  // Resets the flag on the early return below as well.
  const ScopeExit leaveLevels([this] { inExtraLevel_ = false; });
  for (const auto* level : ExtraLevels((options_.optionWord & kCoarsestLastLevel) != 0)) {
    if (const Status status = WalkLevel(brepModel, *level, Owner()); Failed(status)) return status;
    // The walk has ended in InsertMesh, which left the key of the new level in item_. If the
    // finest mesh is 7 and the levels become 8 and 9, the selector gets {7, 8, 9}.
    levels.push_back(item_.mesh);
  }

  item_ = std::move(finest);
  // Has to follow the restoring of the item, which would otherwise overwrite the selector's key
  // with that of the finest mesh.
  Publish(model_->InsertMeshSelector(levels));
  Host().KVXRiReleaseTessellation(brepModel);
  return Status::Ok;
}

Status MeshBuilder::EnterShell(const ShellHolder& shell) {
  shell_.closed = shell->isClosed != 0;
  return Status::Ok;
}

Status MeshBuilder::EnterFace(const FaceHolder& face) {
  if (!options_.elementKinds || partKnown_) return Status::Ok;
  // This check comes first because the next line reads the face's data.
  if (!face.GetEntity()) return Status::Error;
  shell_.AddFace(TypeOf(face->surface));
  return Status::Ok;
}

Status MeshBuilder::EnterEdge(const EdgeHolder& edge) {
  if (!options_.elementKinds || partKnown_) return Status::Ok;
  if (!edge.GetEntity()) return Status::Error;
  ++shell_.edgeCount;
  return Status::Ok;
}

// Faces.

Status MeshBuilder::EnterTess3D(const Tess3DHolder& tess3D) {
  // The runs are collected anew even for a known part, whose materials may differ in this
  // occurrence.
  faceRuns_.clear();
  item_.faceMaterialMap = Store::kNoMaterialMap;
  if (!partKnown_) faces_.Start(tess3D);
  return TessellationVisitor::EnterTess3D(tess3D);
}

Status MeshBuilder::EnterTessFace(const TessFaceView& face) {
  if (materials_ && materials_->UsesPerFaceMaterial()) {
    // Relies on faces arriving in ascending order, as a run can only grow at its end.
    AppendPrimitiveRun(faceRuns_, face.GetIndex(), materials_->GetPerFaceMaterial());
  }
  return partKnown_ ? Status::Ok : faces_.AddFace(face, brepEdgeFlags_);
}

// The order of steps matters. The sole material is sought while the runs still count the original
// faces, regrouping then renumbers what is left, and only after that are the runs stored. The mesh
// goes in last, with its feature edges.
Status MeshBuilder::LeaveTess3D(const Tess3DHolder& tess3D) {
  if (model_ != nullptr) {
    if (!partKnown_) faces_.Classify(shell_, options_.forceClosed);
    TakeSoleMaterial(tess3D->Faces().size());
    if (options_.featureEdges.enabled) ExtractFeatures();
    item_.faceMaterialMap = InsertRuns(*model_, faceRuns_);
  }
  InsertMesh();
  return Status::Ok;
}

// When all faces have the same material of their own it becomes the item's, and no map is needed.
void MeshBuilder::TakeSoleMaterial(size_t faceCount) {
  // With 6 faces, one run of 6 is taken over. One run of 5 stays a map, because the sixth face has
  // no material of its own. A run also proves that materials_ is set, so it is used below without
  // a check.
  if (faceRuns_.size() != 1 || faceRuns_.front().elementCount != faceCount) return;
  materials_->SetFaceMaterial(faceRuns_.front().material);
  faceRuns_.clear();
}

// Adds the feature edges and makes the materials follow the regrouped faces. A known part has its
// edges already, but may have other materials in this occurrence.
void MeshBuilder::ExtractFeatures() {
  if (partKnown_) {
    const auto faceMap = faceMaps_.find(entity_);
    // An item without an entry was not regrouped in the first walk, so its runs already fit the
    // stored mesh.
    if (faceMap != faceMaps_.end()) faceRuns_ = RenumberRuns(faceRuns_, faceMap->second);
    return;
  }

  // Taken before the extraction, which may change the number of face elements in the record.
  const size_t faceCount = mesh_.record.faceElements.size();
  FeatureEdgeResult result = ExtractFeatureEdges(options_.featureEdges, mesh_.Finish());
  // A longer map means that faces were split: 10 faces with a map of 12 entries give 12 new
  // elements, each naming its old face.
  const bool regrouped = result.faceMap.size() > faceCount;
  if (regrouped) faceRuns_ = RenumberRuns(faceRuns_, result.faceMap);
  // The coarser levels share entity_ with the finest mesh. Saving their results would replace the
  // map that a later walk of the known part needs.
  if (inExtraLevel_) return;

  if (regrouped) faceMaps_[entity_] = std::move(result.faceMap);
  if (!result.elementLines.empty()) extractorResults_[entity_] = std::move(result.elementLines);
}

// Wires and points.

Status MeshBuilder::EnterTess3DWire(const Tess3DWireHolder& wire) {
  return partKnown_ ? Status::Ok : BuildWireMesh(wire, polylines_, mesh_);
}

Status MeshBuilder::LeaveTess3DWire(const Tess3DWireHolder& /*wire*/) {
  InsertMesh();
  return Status::Ok;
}

Status MeshBuilder::EnterRiPointSet(const RiPointSetHolder& points) {
  if (!partKnown_) BuildPointMesh(points->Points(), mesh_);
  return Status::Ok;
}

Status MeshBuilder::LeaveRiPointSet(const RiPointSetHolder& /*points*/) {
  InsertMesh();
  return Status::Ok;
}

// Coordinate systems.

Status MeshBuilder::LeaveRiCoordinateSystem(const RiCoordinateSystemHolder& /*system*/) {
  // Inserts an empty mesh to obtain a key that instances can use before the size of the triad is
  // known.
  mesh_.Start();
  InsertMesh();
  if (model_ != nullptr && !partKnown_) triadPlaceholders_.push_back(item_.mesh);
  return Status::Ok;
}

Status MeshBuilder::LeaveModelFile(const ModelFileHolder& /*file*/) {
  // Without a tree visitor there is no model box to size the triads by, and they stay empty.
  if (tree_) FillTriads(tree_->GetModelBox());
  return Status::Ok;
}

void MeshBuilder::FillTriads(const Box3d& modelBox) {
  // Placeholders are recorded only while a model is set, and SetModel drops them, so past this
  // line model_ is not null.
  if (triadPlaceholders_.empty()) return;
  BuildAxisTriad(AxisTriadSize(modelBox), mesh_);
  // Taking the list out of the member keeps a second call from replacing the same meshes again.
  for (const Store::MeshKey placeholder : std::exchange(triadPlaceholders_, {})) {
    model_->ReplaceMesh(placeholder, mesh_.Finish());
  }
}

}  // namespace ZR
