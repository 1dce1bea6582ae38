/*
 * Takes the placement on top of the transformation stack when geometry is entered, keeps it as a
 * global and a local matrix, and stores the one in use in the model, under a key that can be asked
 * for afterwards. A markup block, or a markup pinned to the screen, changes the placement after
 * that refresh. A block must be begun after its entity is entered, as entering overwrites both
 * matrices.
 */
#include "convert/matrix_writer.h"

#include "zr/store/model.h"

namespace ZR {
namespace {

// The sizes at which markups are drawn that are pinned to the screen, and that face the viewer.
constexpr double kScreenMarkupScale = 2.0 / 325;
constexpr double kMarkupBlockScale = 1.0 / 300;

Matrix4 UniformScale(double scale, Vec3d translation = {}) {
  return Matrix4::FromAxes({scale, 0, 0}, {0, scale, 0}, {0, 0, scale}, translation);
}

}  // namespace

void MatrixWriter::SetModel(Store::Model* model) {
  model_ = model;
  isBlockOpen_ = false;
}

const Matrix4& MatrixWriter::GetMatrixInUse() const {
  return tree_ && tree_->HasPerPartOutput() ? GetCurrentMatrix() : global_;
}

void MatrixWriter::BeginMarkupBlock(Vec3d position, bool unscaled) {
  // Blocks don't nest: a second begin would save the placement that the first one moved.
  savedGlobal_ = global_;
  savedLocal_ = local_;
  savedCurrent_ = GetCurrentMatrix();
  isBlockOpen_ = true;

  for (Matrix4* matrix : {&global_, &local_}) {
    matrix->Translate(position);
    if (!unscaled) *matrix = *matrix * UniformScale(kMarkupBlockScale);
  }
  StoreMatrix(global_);
}

void MatrixWriter::EndMarkupBlock() {
  if (!isBlockOpen_) return;
  global_ = savedGlobal_;
  local_ = savedLocal_;
  SetCurrentMatrix(savedCurrent_);
  StoreMatrix(global_);
  isBlockOpen_ = false;
}

Status MatrixWriter::EnterMarkup(const MarkupHolder& markup) {
  ApplyTopTransformation();
  if (!markup.IsScreenLocation()) return Status::Ok;

  // The screen runs from -1 to 1 each way. A model that gives no unit is taken to be in units of 1.
  const double unit = IsUnitKnown() ? GetUnit() : 1.0;
  const Vector2dData& position = markup.GetScreenPosition();
  // With a unit of 1, a position of 0.75 lands at 0.5; with a unit of 10, at 0.05. local_ keeps
  // what the top transformation gave it.
  global_ = UniformScale(kScreenMarkupScale / unit,
                         {(2 * position.x - 1) / unit, (2 * position.y - 1) / unit, 0});
  StoreMatrix(global_);
  return Status::Ok;
}

Status MatrixWriter::EnterRiCoordinateSystem(const RiCoordinateSystemHolder& system) {
  // The base class goes first, so that the top read next is the one it leaves.
  const Status status = TransformationVisitor::EnterRiCoordinateSystem(system);
  ApplyTopTransformation();
  return status;
}

Status MatrixWriter::EnterDrawingBlock(const DrawingBlockBasicHolder& block) {
  const Status status = TransformationVisitor::EnterDrawingBlock(block);
  ApplyTopTransformation();
  return status;
}

Status MatrixWriter::EnterGeometryItem() {
  ApplyTopTransformation();
  return Status::Ok;
}

Status MatrixWriter::LeaveGeometryItem() {
  isBlockOpen_ = false;
  return Status::Ok;
}

Status MatrixWriter::LeaveAndPop() {
  // With the flag cleared, a late EndMarkupBlock can't bring back the placement of an entity
  // already left.
  isBlockOpen_ = false;
  return PopMatrix();
}

void MatrixWriter::ApplyTopTransformation() {
  const TransformationHolder top = NewTopTransformation();
  global_ = top.GetGlobalMatrix();
  local_ = top.GetLocalMatrix();
  // This has to come before the store: in per-part output GetMatrixInUse returns the current
  // matrix.
  if (tree_ && tree_->HasPerPartOutput()) SetCurrentMatrix(local_);
  StoreMatrix(GetMatrixInUse());
}

void MatrixWriter::StoreMatrix(const Matrix4& matrix) {
  if (model_ != nullptr) matrixKey_ = model_->InsertMatrix(matrix.CopyTo3x4());
}

}  // namespace ZR
