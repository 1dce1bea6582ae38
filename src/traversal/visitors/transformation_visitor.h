#pragma once

#include <string_view>
#include <vector>

#include "base/matrix4.h"
#include "traversal/visitor_container.h"
#include "traversal/visitors/host_transformation.h"

namespace ZR {

// Knows where in the model the walk is. Occurrences, items, coordinate systems and a drawing's
// sheets, views and blocks each put their global matrix on a stack. One whose placement can't be
// read stands where its parent does, and its enter operation returns the host's status.
class TransformationVisitor : public VisitorBase {
 public:
  static constexpr std::string_view kName = "Transformation";

  explicit TransformationVisitor(VisitorContainer& owner) : VisitorBase(kName, &owner) {}

  Status EnterModelFile(const ModelFileHolder& modelFile) override;
  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status EnterRepresentationItem(const RepresentationItemHolder& item) override;
  Status EnterRiCoordinateSystem(const RiCoordinateSystemHolder& system) override;
  Status EnterDrawingSheet(const DrawingSheetHolder& sheet) override;
  Status EnterDrawingView(const DrawingViewHolder& view) override;
  Status EnterDrawingBlockBasic(const DrawingBlockBasicHolder& block) override {
    return EnterDrawingBlock(block);
  }
  Status EnterDrawingBlockGroup(const DrawingBlockBasicHolder& group) override {
    return EnterDrawingBlock(group);
  }

  Status LeaveProductOccurrence(const ProductOccurrenceHolder&) override { return PopMatrix(); }
  Status LeaveRepresentationItem(const RepresentationItemHolder&) override { return PopMatrix(); }
  Status LeaveRiCoordinateSystem(const RiCoordinateSystemHolder&) override { return PopMatrix(); }
  Status LeaveDrawingSheet(const DrawingSheetHolder&) override { return PopMatrix(); }
  Status LeaveDrawingView(const DrawingViewHolder&) override { return PopMatrix(); }
  Status LeaveDrawingBlockBasic(const DrawingBlockBasicHolder&) override { return PopMatrix(); }
  Status LeaveDrawingBlockGroup(const DrawingBlockBasicHolder&) override { return PopMatrix(); }

  // The global matrix of the innermost placed entity that is open; the identity outside all.
  const Matrix4& GetTopMatrix() const { return stack_.back(); }

  // The local matrix of the entity that was entered last, or its global one if that was a drawing
  // sheet or view. Leaving the entity does not change it.
  const Matrix4& GetCurrentMatrix() const { return current_; }
  virtual void SetCurrentMatrix(const Matrix4& matrix) { current_ = matrix; }

  // The top matrix as global and the current one as local. The latter passes through an entity of
  // the host, and is the identity when the host makes none.
  TransformationHolder NewTopTransformation() const;

  // The unit of the model file or of the last occurrence entered that has one; -1 until then.
  double GetUnit() const { return unit_; }
  bool IsUnitKnown() const { return isUnitKnown_; }

 protected:
  virtual Status EnterDrawingBlock(const DrawingBlockBasicHolder& block);
  virtual void OnMatrixPushed(const Matrix4& /*top*/) {}
  Status PopMatrix();

 private:
  void PushMatrix(const Matrix4& global, const Matrix4& current);
  void PushTransformation(Entity transformation);
  Status PushCoordinateSystem(Entity system);
  void PushInDrawing(const Matrix4& local);

  template <typename Record>
  void TakeUnit(const Record& record);

  std::vector<Matrix4> stack_{Matrix4()};  // The identity at the bottom stays.
  Matrix4 current_;
  double unit_ = -1.0;
  bool isUnitKnown_ = false;
};

}  // namespace ZR
