#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "convert/structure/instances/collection_stack.h"
#include "convert/structure/instances/fill_emitter.h"
#include "convert/structure/instances/instance_emitter.h"
#include "convert/structure/instances/part_record.h"
#include "convert/structure/per_part/part_models.h"
#include "convert/structure/per_part/per_part_options.h"
#include "convert/structure/tree/tree_values.h"
#include "traversal/entity_tables.h"
#include "traversal/visitors/tree_visitor.h"

namespace ZR {

class MaterialResolver;
class MatrixWriter;
class MeshBuilder;
class PartNamer;

// The last visitor of the first walk. By the time it hears of an item, the MatrixWriter, the
// MaterialResolver and the MeshBuilder have stored the item's matrix, materials and mesh. It places
// them in the model as an instance, and records that for the writer of the structure tree.
//
// The meshes of a part are built on its first walk only. Each later occurrence gets instances of
// the same meshes, with matrices, materials and visibility of its own.
//
// In per-part output each part goes into a model of its own, which is written when the part is
// left. A ModelTreeWriter that is registered before the builder adds the part's tree to it.
class InstanceTreeBuilder final : public TreeVisitor {
 public:
  // All that is passed by reference or pointer is borrowed. Per-part output takes the options and
  // the namer; without a file system it uses the default one.
  InstanceTreeBuilder(LoggerMessageSink& sink, VisitorContainer& owner, bool convertMarkups,
                      const PerPartOptions* perPartOptions = nullptr,
                      std::string configurationName = {}, Store::FileSystem* fileSystem = nullptr,
                      PartNamer* partNamer = nullptr);

  // The model is borrowed. Without one nothing is inserted, and every instance has key 0.
  void SetModel(Store::Model* model);

  // --- The model as a whole ---

  // Around every visible instance, and around those that are not coordinate systems or markups.
  Box3d GetModelBox() const override { return instances_.ModelBox(); }
  Box3d GetGeometryBox() const { return instances_.GeometryBox(); }

  bool HasSeenDrawings() const { return drawingsSeen_; }

  // The camera of the last default markup view, made orthographic.
  const std::optional<Store::ViewCamera>& GetCamera() const { return camera_; }

  // --- For the writer of the tree. A lookup gives null for what it does not know. ---

  // Of an occurrence at its place, or of a set or a drawing view under the occurrence at that
  // place.
  PartRecord* FindPartRecord(OccurrencePlace place);
  PartRecord* FindSetRecord(Entity set, OccurrencePlace place);
  PartRecord* FindViewRecord(Entity view, OccurrencePlace place);

  // Of an occurrence, at the place where it was placed last.
  PartRecord* FindPartRecord(Entity occurrence);

  // Known from the moment that the item is entered.
  const PhysicalProperties* FindItemProperties(Entity item) const;

  // Where a markup was placed through the occurrence at a place, or else where it was placed last:
  // its box in the model, the box of its placed text in its own coordinates, and its global matrix.
  const Box3d* FindItemBox(Entity markup, OccurrencePlace place) const;
  const Box3d* FindItemSecondBox(Entity markup, OccurrencePlace place) const;
  const Matrix4* FindItemMatrix(Entity markup, OccurrencePlace place) const;

  ConfigurationBits GetOccurrenceFlags(Entity occurrence) const;

  // --- Per-part output ---

  bool HasPerPartOutput() const override { return perPartOptions_ != nullptr; }

  // These place the items of the part or set that is being left, under the occurrence that is
  // being walked. A visitor that gets the leave event before the builder calls them to find the
  // record complete.
  void PreparePartRecord();
  void PrepareSetRecord(Entity set);

  // --- Events ---

  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status LeaveProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status EnterPartDefinition(const PartDefinitionHolder& part) override;
  Status LeavePartDefinition(const PartDefinitionHolder& part) override;
  Status EnterRiSet(const RiSetHolder& set) override;
  Status LeaveRiSet(const RiSetHolder& set) override;
  Status EnterDrawingView(const DrawingViewHolder& view) override;
  Status LeaveDrawingView(const DrawingViewHolder& view) override;
  Status EnterMarkupView(const MarkupViewHolder& view) override;

  Status EnterRiBrepModel(const RiBrepModelHolder& model) override;
  Status LeaveRiBrepModel(const RiBrepModelHolder& model) override;
  Status EnterRiPolyBrepModel(const RiPolyBrepModelHolder& model) override;
  Status LeaveRiPolyBrepModel(const RiPolyBrepModelHolder& model) override;
  Status LeaveRiCoordinateSystem(const RiCoordinateSystemHolder& system) override;
  Status LeaveRiCurve(const RiCurveHolder& curve) override;
  Status LeaveRiPointSet(const RiPointSetHolder& points) override;
  Status LeaveRiPolyWire(const EntityHolder& wire) override;
  Status LeaveDrawingBlockGroup(const DrawingBlockBasicHolder& group) override;
  Status LeaveMarkup(const MarkupHolder& markup) override;

 private:
  struct Geometry {
    Entity entity{};
    Entity brepData{};
    bool isMarkup = false;
    bool mergeFills = true;
  };

  struct OpenOccurrence {
    Entity entity{};
    OccurrencePlace place = kNoPlace;
  };

  Status EmitGeometry(const Geometry& geometry);
  CollectedMesh CollectMesh(const Geometry& geometry);
  bool MarkFirstPlacement(const Geometry& geometry);
  PendingItem Place(const Geometry& geometry, const CollectedMesh& mesh) const;
  void EmitInstances(PartRecord& record, PartRecord& linkRecord);
  OpenOccurrence CurrentOccurrence() const;  // none outside all
  PartRecord& OccurrenceRecord();
  PartRecord& ViewRecord(Entity view);
  void CloseOwner(PartRecord& record);

  void OpenCollection(Entity owner);
  void SetReuse(bool reuse);
  void KeepProperties(Entity item);

  void OpenPartModel(const ProductOccurrenceHolder& occurrence);
  void FinishPartModel();
  bool IsPartModelOpen() const { return partModels_ && partModels_->IsOpen(); }
  void SetPassModel(Store::Model* model);

  const bool convertMarkups_;
  const std::string configurationName_;
  const PerPartOptions* const perPartOptions_;
  PartNamer* const partNamer_;
  std::optional<PartModels> partModels_;

  Peer<MatrixWriter> matrices_{Owner()};
  Peer<MaterialResolver> materials_{Owner()};
  Peer<MeshBuilder> meshes_{Owner()};

  CollectionStack open_;
  FillEmitter fills_;
  InstanceEmitter instances_;
  bool reuse_ = false;  // inside a part that has been walked before

  std::unordered_map<Entity, MeshCollection> collections_;  // by part definition or set
  std::unordered_set<EntityAtPlace, EntityAtPlace::Hash> placedMarkups_;
  std::unordered_map<Entity, PhysicalProperties> properties_;
  std::vector<OpenOccurrence> openOccurrences_;
  std::unordered_map<OccurrencePlace, PartRecord> partRecords_;
  EntityMap<OccurrencePlace> latestPlaces_;  // of the occurrences that have a record
  std::unordered_map<EntityAtPlace, PartRecord, EntityAtPlace::Hash> viewRecords_;
  std::unordered_map<EntityAtPlace, PartRecord, EntityAtPlace::Hash> setRecords_;

  bool drawingsSeen_ = false;
  std::optional<Store::ViewCamera> camera_;
};

}  // namespace ZR
