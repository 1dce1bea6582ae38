#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "convert/structure/exact/topology_writer.h"
#include "convert/structure/views/markup_links.h"
#include "convert/structure/views/occurrence_filters.h"
#include "convert/structure/views/view_writer.h"
#include "convert/structure/writer/occurrence_writer.h"
#include "convert/structure/writer/part_writer.h"
#include "convert/structure/writer/writer_context.h"
#include "traversal/visitors/tree_visitor.h"

namespace ZR {

// The visitor of the second pass. It builds the ModelTree of the host's model, ties it to the
// instances that the first pass has placed, and stores it in the model when the walk ends.
//
// It is registered after the "Transformation" and "CascadedAttribute" visitors, whose state it
// reads. For per-part output it shares the first pass's container, ahead of the
// InstanceTreeBuilder, and stores a tree in each part's model instead.
//
// It owns nothing of what it is given. A host call that fails costs only what depended on it.
class ModelTreeWriter final : public TreeVisitor {
 public:
  static constexpr std::string_view kName = "WriteQM";

  ModelTreeWriter(VisitorContainer& owner, ModelTree& tree, Logger& logger,
                  const TreeWriterSettings& settings, PartNamer* partNamer = nullptr);

  // Without a model the tree is built but not stored.
  void SetModel(Store::Model* model) { context_.model = model; }

  // Without a builder the tree refers to no instances.
  void SetInstanceTreeBuilder(InstanceTreeBuilder* builder) { context_.builder = builder; }

  // The list gets a record for each node that the host may ask about, in the order of their making.
  void SetIdRecords(std::vector<IdRecord>* idRecords) { context_.idRecords = idRecords; }

  // What the first pass has measured of the feature edges that it found.
  void SetFeatureEdges(ExtractorResults results) { topology_.SetFeatureEdges(std::move(results)); }

  Status EnterModelFile(const ModelFileHolder& modelFile) override;
  Status LeaveModelFile(const ModelFileHolder& modelFile) override;
  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status LeaveProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status EnterPartDefinition(const PartDefinitionHolder& part) override;
  Status LeavePartDefinition(const PartDefinitionHolder& part) override;
  Status EnterRiSet(const RiSetHolder& set) override;
  Status LeaveRiSet(const RiSetHolder& set) override;

#define ZR_ITEM(Kind, Holder, kind)                                                           \
  Status Enter##Kind(const Holder& item) override { return EnterItem(item, ItemKind::kind); } \
  Status Leave##Kind(const Holder& item) override { return LeaveItem(item); }
  ZR_ITEM(RiBrepModel, RiBrepModelHolder, Brep)
  ZR_ITEM(RiPolyBrepModel, RiPolyBrepModelHolder, PolyBrep)
  ZR_ITEM(RiCurve, RiCurveHolder, Wire)
  ZR_ITEM(RiPolyWire, EntityHolder, Wire)
  ZR_ITEM(RiPointSet, RiPointSetHolder, PointSet)
#undef ZR_ITEM

  Status EnterShell(const ShellHolder& shell) override { return topology_.EnterShell(shell); }
  Status LeaveShell(const ShellHolder&) override { return topology_.LeaveShell(); }
  Status EnterFace(const FaceHolder& face) override { return topology_.EnterFace(face); }
  Status LeaveFace(const FaceHolder&) override { return topology_.LeaveFace(); }
  Status EnterEdge(const EdgeHolder& edge) override { return topology_.EnterEdge(edge); }
  Status LeaveEdge(const EdgeHolder&) override { return topology_.LeaveEdge(); }
  Status EnterWireEdge(const WireEdgeHolder& edge) override {
    return topology_.EnterWireEdge(edge);
  }
  Status EnterTessFace(const TessFaceView& face) override { return topology_.EnterTessFace(face); }

  Status EnterDrawingSheet(const DrawingSheetHolder& sheet) override;
  Status LeaveDrawingSheet(const DrawingSheetHolder& sheet) override;
  Status EnterDrawingView(const DrawingViewHolder& view) override;
  Status LeaveDrawingView(const DrawingViewHolder& view) override;
  Status EnterAnnotationItem(const AnnotationItemHolder& item) override;
  Status EnterMarkup(const MarkupHolder& markup) override;
  Status EnterMarkupView(const MarkupViewHolder& view) override {
    return views_.EnterMarkupView(view);
  }

 private:
  Status EnterItem(const HostDataHolder& item, ItemKind kind);
  Status LeaveItem(const HostDataHolder& item);
  void TakeFirstUnit();

  WriterContext context_;
  PartWriter parts_{context_};
  OccurrenceWriter occurrences_;
  TopologyWriter topology_{context_};
  OccurrenceFilters filters_{context_};
  ViewWriter views_{context_, filters_};
  MarkupLinks markups_{context_};
  std::optional<double> unit_;
  uint32_t occurrenceCount_ = 0;
  uint32_t partCount_ = 0;
};

}  // namespace ZR
