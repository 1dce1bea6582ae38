// How the instance tree builder moves its neighbours from one part's model to the next.

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/per_part/part_namer.h"
#include "convert/structure/writer/model_tree_writer.h"
#include "traversal/walks/occurrences.h"

namespace ZR {

void InstanceTreeBuilder::OpenPartModel(const ProductOccurrenceHolder& occurrence) {
  Entity part;
  if (Failed(FindPartDefinition(occurrence, part)) || !part) return;

  if (Store::Model* model = partModels_->Open(partNamer_->MakePartName(occurrence.GetEntity()))) {
    SetPassModel(model);
    placedMarkups_.clear();
    // The part's markups come next, and would take the occurrence's location for their own.
    if (matrices_) matrices_->SetCurrentMatrix({});
  }
}

void InstanceTreeBuilder::FinishPartModel() {
  if (meshes_) meshes_->FillTriads(instances_.CurrentModelBox());
  SetPassModel(nullptr);
  partModels_->Finish();
}

void InstanceTreeBuilder::SetPassModel(Store::Model* model) {
  SetModel(model);
  if (meshes_) meshes_->SetModel(model);
  if (matrices_) matrices_->SetModel(model);
  if (materials_) materials_->SetModel(model, /*reset=*/true);
  if (auto* writer = Owner().Find<ModelTreeWriter>()) writer->SetModel(model);
}

}  // namespace ZR
