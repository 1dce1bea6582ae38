#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/geometry/built_item.h"
#include "convert/geometry/feature_edges/feature_edges.h"
#include "convert/geometry/mesh/face_mesh.h"
#include "convert/geometry/mesh/markup_mesh.h"
#include "traversal/visitors/brep_visitors.h"
#include "traversal/visitors/tessellation_visitor.h"
#include "traversal/visitors/tree_visitor.h"

namespace ZR {

// The bit of MeshBuilderOptions::optionWord that makes the last level of detail coarser still.
inline constexpr uint32_t kCoarsestLastLevel = 0x2;

struct MeshBuilderOptions {
  bool convertMarkups = true;
  bool flipV = false;  // Texture positions count v from the top.
  bool dropNormals = false;
  bool noFaceWires = false;   // Leaves out the lines that bound faces.
  bool forceClosed = false;   // Marks every face mesh as a closed shell.
  bool elementKinds = false;  // Classifies the faces and edges of B-rep models.
  bool computeProperties = false;
  bool levelsOfDetail = false;  // Gives each B-rep model two coarser meshes and a selector.
  uint32_t optionWord = 0;
  FeatureEdgeOptions featureEdges{};
};

// The "Tessellation" visitor of the conversion: it turns each tessellation, point set, coordinate
// system, markup and drawing block group into a mesh of the model. It places nothing; a visitor
// registered after it reads GetItem() when the item is left. The MatrixWriter and the
// MaterialResolver have to be registered before it.
class MeshBuilder : public TessellationVisitor {
 public:
  MeshBuilder(VisitorContainer& owner, const MeshBuilderOptions& options,
              Store::Model* model = nullptr);

  // The model is not owned. Without one nothing is inserted, and the mesh keys are a mere count.
  // Coordinate systems of the earlier model that have no triad yet stay empty.
  void SetModel(Store::Model* model);

  // Set while a part whose meshes exist is walked again. See BuiltItem for what is made then.
  void SetPartKnown(bool known) { partKnown_ = known; }

  // Picks the face wires of the B-rep model that has just been entered. They hold for that item
  // only, and a known part needs none.
  void SetBrepEdgeFlags(BrepEdgeFlags flags) { brepEdgeFlags_ = std::move(flags); }

  // The representation item, markup or drawing block group that was entered last.
  const BuiltItem& GetItem() const { return item_; }

  // The size of a coordinate system's axes depends on the whole model, so it is first stored as an
  // empty mesh. This gives those meshes their content. Leaving the model file does so by itself;
  // call it for a model that is finished earlier.
  void FillTriads(const Box3d& modelBox);

  // Empty unless feature edges are extracted with `lineOutput`.
  ExtractorResults TakeExtractorResults();

  Status LeaveModelFile(const ModelFileHolder& file) override;
  Status EnterRepresentationItem(const RepresentationItemHolder& item) override;

  Status EnterRiBrepModel(const RiBrepModelHolder& model) override;
  Status LeaveRiBrepModel(const RiBrepModelHolder& model) override;
  Status EnterRiPolyBrepModel(const RiPolyBrepModelHolder& model) override;
  Status EnterShell(const ShellHolder& shell) override;
  Status EnterFace(const FaceHolder& face) override;
  Status EnterEdge(const EdgeHolder& edge) override;
  Status EnterTess3D(const Tess3DHolder& tess3D) override;
  Status EnterTessFace(const TessFaceView& face) override;
  Status LeaveTess3D(const Tess3DHolder& tess3D) override;

  Status EnterTess3DWire(const Tess3DWireHolder& wire) override;
  Status LeaveTess3DWire(const Tess3DWireHolder& wire) override;
  Status EnterRiPointSet(const RiPointSetHolder& points) override;
  Status LeaveRiPointSet(const RiPointSetHolder& points) override;
  Status LeaveRiCoordinateSystem(const RiCoordinateSystemHolder& system) override;

  Status EnterMarkup(const MarkupHolder& markup) override;
  Status EnterTessMarkup(const TessMarkupHolder& tessellation) override;
  Status EnterDrawingSheet(const DrawingSheetHolder& sheet) override;
  Status LeaveDrawingSheet(const DrawingSheetHolder& sheet) override;
  Status EnterDrawingView(const DrawingViewHolder& view) override;
  Status LeaveDrawingView(const DrawingViewHolder& view) override;
  Status EnterDrawingBlockGroup(const DrawingBlockBasicHolder& group) override;
  Status LeaveDrawingBlockGroup(const DrawingBlockBasicHolder& group) override;
  void ResetDepthOffset() override { depthOffset_ = kFirstDepthOffset; }

 private:
  // In a drawing view each markup lies a little in front of the one before, so that it covers it.
  static constexpr float kFirstDepthOffset = -10.0F;
  static constexpr float kDepthOffsetStep = 0.01F;

  struct MarkupMaps {
    Store::MaterialMapKey faces;
    Store::MaterialMapKey lines;
  };

  void StartItem(Entity entity);
  void CountMesh();
  void Publish(Store::MeshKey mesh);
  void InsertMesh();

  void ExtractFeatures();
  void TakeSoleMaterial(size_t faceCount);
  Status BuildLevelsOfDetail(Entity brepModel);

  bool ConvertsMarkups() const;
  void BuildMarkupMeshes(std::span<const MarkupTessBlock> blocks, bool onScreen);
  void InsertMarkup();

  const MeshBuilderOptions options_;
  Store::Model* model_;
  Peer<MatrixWriter> matrices_{Owner()};
  Peer<MaterialResolver> materials_{Owner()};
  Peer<TreeVisitor> tree_{Owner()};

  // Where the walk is.
  bool partKnown_ = false;
  bool inSheet_ = false;
  bool inView_ = false;
  bool inGroup_ = false;
  bool inExtraLevel_ = false;
  float depthOffset_ = kFirstDepthOffset;

  // The current item.
  Entity entity_;
  BuiltItem item_;
  ShellTraits shell_;
  BrepEdgeFlags brepEdgeFlags_;
  MaterialRuns faceRuns_;

  // Memory that serves mesh after mesh.
  MeshBuffers mesh_;
  FaceMesh faces_;
  Polylines polylines_;
  MarkupTessBlockList blocks_;
  MarkupMesh markup_;

  // What outlasts an item.
  Store::MeshKey lastMeshKey_;
  std::vector<Store::MeshKey> triadPlaceholders_;
  std::unordered_map<Entity, std::vector<uint32_t>> faceMaps_;  // of items with regrouped faces
  std::unordered_map<Entity, MarkupMaps> markupMaps_;
  ExtractorResults extractorResults_;
};

}  // namespace ZR
