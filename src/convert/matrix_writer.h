#pragma once

#include "traversal/visitors/transformation_visitor.h"
#include "traversal/visitors/tree_visitor.h"
#include "zr/store/keys.h"

namespace ZR {

namespace Store {
class Model;
}

// The "Transformation" visitor of the conversion. On entering anything that has geometry it takes
// that entity's placement and stores it in the model, for the visitors after it to use.
class MatrixWriter : public TransformationVisitor {
 public:
  // Without a model the matrices are kept all the same, but none is stored.
  explicit MatrixWriter(VisitorContainer& owner, Store::Model* model = nullptr)
      : TransformationVisitor(owner), model_(model) {}

  // The model is not owned. An open markup block is forgotten.
  void SetModel(Store::Model* model);

  // The key of the matrix that was stored last.
  Store::MatrixKey GetMatrixKey() const { return matrixKey_; }

  // The placement of the geometry entered last: in the whole model, and within its parent.
  const Matrix4& GetGlobalMatrix() const { return global_; }
  const Matrix4& GetLocalMatrix() const { return local_; }

  // The matrix that geometry is written with: the current one in per-part output, else the global.
  const Matrix4& GetMatrixInUse() const;

  // Moves the placement by `position` and, unless `unscaled`, shrinks it to the size at which
  // markups that face the viewer are drawn; then stores it.
  void BeginMarkupBlock(Vec3d position, bool unscaled);

  // Goes back to the placement from before the block, global and local, and stores it. Does nothing
  // without an open block; leaving the markup or item closes one too, but restores nothing.
  void EndMarkupBlock();

  Status EnterMarkup(const MarkupHolder& markup) override;
  Status EnterRiCoordinateSystem(const RiCoordinateSystemHolder& system) override;
  Status EnterRiBrepModel(const RiBrepModelHolder&) override { return EnterGeometryItem(); }
  Status EnterRiPolyBrepModel(const RiPolyBrepModelHolder&) override { return EnterGeometryItem(); }
  Status EnterRiPointSet(const RiPointSetHolder&) override { return EnterGeometryItem(); }
  Status EnterRiSet(const RiSetHolder&) override { return EnterGeometryItem(); }
  Status EnterTess3DWire(const Tess3DWireHolder&) override { return EnterGeometryItem(); }

  Status LeaveMarkup(const MarkupHolder&) override { return LeaveGeometryItem(); }
  Status LeaveRiBrepModel(const RiBrepModelHolder&) override { return LeaveGeometryItem(); }
  Status LeaveRiPolyBrepModel(const RiPolyBrepModelHolder&) override { return LeaveGeometryItem(); }
  Status LeaveRiPointSet(const RiPointSetHolder&) override { return LeaveGeometryItem(); }
  Status LeaveRiSet(const RiSetHolder&) override { return LeaveGeometryItem(); }
  Status LeaveTess3DWire(const Tess3DWireHolder&) override { return LeaveGeometryItem(); }
  Status LeaveRiCoordinateSystem(const RiCoordinateSystemHolder&) override { return LeaveAndPop(); }
  Status LeaveDrawingBlockBasic(const DrawingBlockBasicHolder&) override { return LeaveAndPop(); }
  Status LeaveDrawingBlockGroup(const DrawingBlockBasicHolder&) override { return LeaveAndPop(); }

 private:
  Status EnterDrawingBlock(const DrawingBlockBasicHolder& block) override;
  Status EnterGeometryItem();
  Status LeaveGeometryItem();
  Status LeaveAndPop();

  void ApplyTopTransformation();
  void StoreMatrix(const Matrix4& matrix);

  Store::Model* model_;
  Peer<TreeVisitor> tree_{Owner()};
  Store::MatrixKey matrixKey_ = Store::kIdentityMatrix;
  Matrix4 global_;
  Matrix4 local_;

  // What the open markup block has replaced.
  bool isBlockOpen_ = false;
  Matrix4 savedGlobal_;
  Matrix4 savedLocal_;
  Matrix4 savedCurrent_;
};

}  // namespace ZR
