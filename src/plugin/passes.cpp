/*
 * Fills a store model from a host model in two walks over the same structure. The first stores
 * geometry and builds the instance tree; the second writes the model-structure tree from what the
 * first left behind, and the default view is then set from the instance tree. Both walks share the
 * list of created blocks and the table of target scales. The steps must run in that order, because
 * the later ones use visitors that the first walk registers.
 */
#include "plugin/passes.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "base/text.h"
#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "convert/pmi/add_pmi_semantic_visitor.h"
#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/views/view_target_scale.h"
#include "convert/structure/writer/model_tree_writer.h"
#include "traversal/created_block_list.h"
#include "traversal/walks/model_walk.h"

namespace ZR {
namespace {

// Case is ignored, and text that is not recognised, even when empty, means None rather than an
// error.
TreeExportMode ParseTreeExportMode(std::string_view text) {
  if (EqualsIgnoringCase(text, "all")) return TreeExportMode::All;
  if (EqualsIgnoringCase(text, "leaves")) return TreeExportMode::Leaves;
  return TreeExportMode::None;
}

MeshBuilderOptions MeshOptionsOf(const ConversionInput& input, const ConversionOptions& options) {
  const bool hasExactGeometry = input.fileFormat != FileFormat::WithoutExactGeometry;
  // The file format decides about normals only in mode -1. Mode 1 drops them for every format, and
  // mode 0, for example, keeps them even for WithoutNormals. Element kinds and properties need
  // both their option and a format that has exact geometry, whereas lineOutput follows exactBrep
  // alone.
  return {
      .convertMarkups = options.convertMarkups,
      .dropNormals = options.normalsMode == ConversionOptions::kNormalsByFileFormat
                         ? input.fileFormat == FileFormat::WithoutNormals
                         : options.normalsMode == ConversionOptions::kDropNormals,
      .noFaceWires = options.clearLines,
      .elementKinds = options.exactBrep && hasExactGeometry,
      .computeProperties = options.physicalProperties && hasExactGeometry,
      .levelsOfDetail = options.levelsOfDetail,
      .featureEdges = {.enabled = options.featureEdges,
                       .clearLines = options.clearLines,
                       .creaseAngle = options.creaseAngle,
                       .chainAngle = options.chainAngle,
                       .boundaryEdges = options.boundaryEdges,
                       .regroupFaces = options.regroupFaces,
                       .keepFaceMap = true,
                       .lineOutput = options.exactBrep},
  };
}

TreeWriterSettings WriterSettingsOf(const ConversionInput& input,
                                    const ConversionOptions& options) {
  // exactGeometry uses the same test as elementKinds in MeshOptionsOf; keep the two alike, so that
  // the tree and the meshes agree on whether there is exact geometry.
  return {
      .globalGraphics = options.treeGlobalGraphics,
      .matrices = options.treeMatrices,
      .attributes = options.treeAttributes,
      .attributeTexts = options.treeAttributeTexts,
      .exactGeometry = options.exactBrep && input.fileFormat != FileFormat::WithoutExactGeometry,
      .markupViews = options.treeViews,
      .clearLines = options.clearLines,
      .ifc = input.fileFormat == FileFormat::Ifc,
      .exportMode = ParseTreeExportMode(options.treeExportMode),
      .prcWriteHelper = input.prcWriteHelper,
  };
}

// The container takes ownership, so the returned reference is good only as long as the pass is.
template <typename Visitor, typename... Arguments>
Visitor& Register(VisitorContainer& pass, Arguments&&... arguments) {
  return pass.AddVisitor(std::make_unique<Visitor>(std::forward<Arguments>(arguments)...));
}

// The two walks. Visitors read what those before them have made of the same event, so the order of
// registration matters. The first pass outlives the second, which reads its records.
class Pipeline {
 public:
  // All four arguments are kept by reference and must outlive the pipeline. A model file that
  // could not be opened is not reported here but by the first Walk.
  Pipeline(const ConversionInput& input, const ConversionOptions& options, LoggerMessageSink& sink,
           Store::Model& model)
      : input_(input), options_(options), sink_(sink), model_(model), modelFile_(input.modelFile) {}

  // Must run first: it sets meshes_ and instances_, which the other two steps dereference without
  // a check.
  void StoreGeometry() {
    VisitorContainer& pass = firstPass_;
    Start(pass, &model_);
    meshes_ = &Register<MeshBuilder>(pass, pass, MeshOptionsOf(input_, options_), &model_);
    Register<AddPMISemanticVisitor>(pass, pass);
    // The table is a member, not a local, so that the second walk's visitor gets the same one.
    Register<ViewTargetScaleVisitor>(pass, ViewTargetScaleVisitor::Walk::First, pass,
                                     targetScales_);
    instances_ = &Register<InstanceTreeBuilder>(pass, sink_, pass, options_.convertMarkups);
    instances_->SetModel(&model_);
    Walk(pass);
  }

  void StoreStructure(std::vector<IdRecord>* idRecords) {
    // Declared before the pass, so that it is destroyed after the writer that was given it.
    ModelTree tree;
    tree.SetModelName(input_.fileName);
    tree.SetFileInfo(static_cast<uint32_t>(input_.fileFormat));

    VisitorContainer pass;
    Start(pass, nullptr);
    // Without the tree the second walk still takes place, but no writer receives `idRecords`, and
    // the feature-edge results stay with the mesh builder.
    if (options_.writeModelTree) {
      auto& writer = Register<ModelTreeWriter>(pass, pass, tree, *sink_.logger,
                                               WriterSettingsOf(input_, options_));
      writer.SetModel(&model_);
      writer.SetInstanceTreeBuilder(instances_);
      writer.SetIdRecords(idRecords);
      // The first walk is over by now, so the results are complete.
      writer.SetFeatureEdges(meshes_->TakeExtractorResults());
    }
    Register<ViewTargetScaleVisitor>(pass, ViewTargetScaleVisitor::Walk::Second, pass,
                                     targetScales_);
    Walk(pass);
  }

  void SetDefaultView() {
    // A camera found during the walk wins over a computed one. If the projection is None, the
    // model is left without a view being set.
    const Store::ViewCamera camera = instances_->GetCamera().value_or(
        ComputeDefaultCamera(instances_->GetModelBox(), instances_->HasSeenDrawings()));
    if (camera.projection != Store::Projection::None) model_.SetView(camera);
  }

 private:
  // Matrices and materials are followed in both walks, but stored only where there is a model.
  void Start(VisitorContainer& pass, Store::Model* model) {
    pass.SetWalkSharedPartsAgain(true);
    pass.SetCreatedBlocks(&createdBlocks_);
    Register<MatrixWriter>(pass, pass, model);
    auto& materials = Register<MaterialResolver>(pass, &sink_, pass, options_.lineMaterials);
    if (options_.overrideDefaultColour) materials.SetDefaultColour(options_.defaultColour);
    materials.SetModel(model, /*reset=*/true);
  }

  void Walk(VisitorContainer& pass) {
    // The holder's status is tested first, so a model file that failed to open is never walked.
    // The exception ends the pipeline, and ConvertToStore makes a failed result of it.
    if (Failed(modelFile_.GetStatus()) || Failed(WalkModelFile(modelFile_, pass))) {
      throw std::runtime_error("The host could not give the model's structure.");
    }
  }

  const ConversionInput& input_;
  const ConversionOptions& options_;
  LoggerMessageSink& sink_;
  Store::Model& model_;

  // Destroyed from the last up: the blocks go only when nothing holds their handles.
  CreatedBlockList createdBlocks_;
  const ModelFileHolder modelFile_;
  // Stands above firstPass_ because visitors in that pass refer to it and must be destroyed first.
  TargetScaleTable targetScales_;
  VisitorContainer firstPass_;
  // This pointer and the next are borrowed from firstPass_ and stay null until StoreGeometry.
  MeshBuilder* meshes_ = nullptr;
  InstanceTreeBuilder* instances_ = nullptr;
};

}  // namespace

void RunConversionPipeline(const ConversionInput& input, const ConversionOptions& options,
                           LoggerMessageSink& sink, Store::Model& model,
                           std::vector<IdRecord>* idRecords) {
  Pipeline pipeline(input, options, sink, model);
  pipeline.StoreGeometry();
  pipeline.StoreStructure(idRecords);
  pipeline.SetDefaultView();
}

// Looks at the centre of the box along the third axis of the view, from as far away as the
// diagonal is long. An invalid box gives a default-constructed camera.
Store::ViewCamera ComputeDefaultCamera(const Box3d& box, bool plainOrientation) {
  if (!box.IsValid()) return {};
  Matrix4 toView;
  if (!plainOrientation) toView.SetDefaultViewOrientation();
  // The columns of the inverse are the view's axes in model space: column 1 points up, and column
  // 2 points from the target to the viewer.
  const Matrix4 fromView = toView.Invert().value();

  // Going to view space and back gives the centre again, up to rounding.
  const Vec3d target = fromView.TransformPoint(toView.TransformPoint(box.Centre()));
  // An extent of (3, 4, 12) gives 13, used for the distance, the width and the height alike. No
  // projection of a box is longer than its diagonal, so the model fits whatever the orientation.
  const double diagonal = Length(box.Extent());
  return {.projection = Store::Projection::Orthographic,
          .position = (target + diagonal * fromView.Column(2)).ToArray(),
          .target = target.ToArray(),
          .up = fromView.Column(1).ToArray(),
          .width = diagonal,
          .height = diagonal};
}

}  // namespace ZR
