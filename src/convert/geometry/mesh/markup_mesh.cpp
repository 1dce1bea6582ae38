/*
 * Gathers polylines, triangles, texts and polygons of markup blocks into one mesh, with a material
 * for each element. Points go straight into mesh_, while corners wait in lineCorners_ and
 * triangleCorners_ until CloseLines or CloseTriangles makes an element of them. Start comes first,
 * then any number of calls to Add and Absorb, then NeedsInserting and Insert. PlaceMarkup and Add
 * both go by the last placed block, so they need the same list, and PlaceMarkup must run before
 * Insert, which completes the remainder it may have created.
 */
#include "convert/geometry/mesh/markup_mesh.h"

#include <algorithm>
#include <cstdlib>

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/triangulator/triangulator.h"
#include "convert/matrix_writer.h"
#include "traversal/walks/tessellation_walk.h"

namespace ZR {
namespace {

constexpr uint32_t kMarkupFlags = Store::MeshFlags::kCounterClockwise | Store::MeshFlags::kTwoSided;
constexpr Vec3f kTowardsViewer = {0, 0, 1};

// A block's matrix, applied in single precision.
class BlockTransform {
 public:
  explicit BlockTransform(const Matrix4& matrix)
      : x_(matrix.Column(0).As<float>()),
        y_(matrix.Column(1).As<float>()),
        z_(matrix.Column(2).As<float>()),
        translation_(matrix.GetTranslation().As<float>()) {}

  Vec3f operator()(Vec3f p) const { return x_ * p.x + y_ * p.y + z_ * p.z + translation_; }

 private:
  Vec3f x_, y_, z_, translation_;
};

// The block that decides where the whole markup stands, or null.
const MarkupTessBlock* LastPlacedBlock(std::span<const MarkupTessBlock> blocks) {
  // The search runs from the back, so the last placed block wins. The result points into the
  // caller's blocks and lives no longer than they do.
  const auto last = std::find_if(blocks.rbegin(), blocks.rend(),
                                 [](const MarkupTessBlock& block) { return block.IsPlaced(); });
  return last != blocks.rend() ? &*last : nullptr;
}

bool IsUnplacedLine(const MarkupTessBlock& block) {
  return !block.IsPlaced() && !block.polylineOffsets.empty();
}

// Judged by the first three points alone.
bool StartsCounterClockwise(std::span<const double> coordinates) {
  if (coordinates.size() / 3 < 3) return false;
  const Vec3d middle = LoadVec3(&coordinates[3]);
  // Both edges start at the middle point, which turns the usual sign round: for (0,0), (1,0),
  // (1,1) they are (-1,0) and (0,1), whose cross product has z = -1, so the answer is true. Points
  // in a straight line give 0 and count as not counterclockwise.
  return CrossProduct(LoadVec3(&coordinates[0]) - middle, LoadVec3(&coordinates[6]) - middle).z < 0;
}

void NegateCounts(std::span<int32_t> loops) {
  // Each loop is a count followed by that many point indices, so the step is one more than the
  // count. The count may be negative, before or after the change, hence abs: 4, a, b, c, d, -3, e,
  // f, g is visited at 0 and 5 and gets the counts -4 and 3.
  for (size_t i = 0; i < loops.size(); i += 1 + static_cast<size_t>(std::abs(loops[i]))) {
    loops[i] = -loops[i];
  }
}

Store::MaterialKey OwnMaterial(const MarkupTessBlock& block, MaterialResolver& materials) {
  return materials.GetMaterialKey(MaterialDesc::PlainColour(MakeRgba(block.colour)));
}

// Without a colour of its own a block follows its entity's style in a drawing, and has the default
// colour anywhere else.
Store::MaterialKey LineMaterial(const MarkupTessBlock& block, const MarkupContext& context) {
  MaterialResolver& materials = context.materials;
  if (block.HasColour()) return OwnMaterial(block, materials);
  if (context.inSheet) return materials.GetLineMaterial();
  return materials.HasLineMaterials() ? materials.GetDefaultLineMaterial()
                                      : materials.GetDefaultColourMaterial();
}

Store::MaterialKey FaceMaterial(const MarkupTessBlock& block, const MarkupContext& context) {
  MaterialResolver& materials = context.materials;
  if (block.HasColour()) return OwnMaterial(block, materials);
  return context.inSheet ? materials.GetFaceMaterial() : materials.GetDefaultColourMaterial();
}

}  // namespace

void PlaceMarkup(std::span<const MarkupTessBlock> blocks, const MarkupContext& context,
                 BuiltItem& item) {
  MatrixWriter& matrices = context.matrices;
  // Ends any earlier block first, so that the matrix read for the remainder below doesn't include
  // the placement of another markup.
  matrices.EndMarkupBlock();
  item.modifiers |= MarkupModifiers::kMarkup;
  if (context.onScreen) item.modifiers |= Store::InstanceModifiers::kScreenSpace;

  const MarkupTessBlock* placed = LastPlacedBlock(blocks);
  if (placed == nullptr) return;

  if (std::ranges::any_of(blocks, IsUnplacedLine)) {
    // Key and matrix must be taken before BeginMarkupBlock, because the remainder holds the lines
    // that don't follow the placed block. For the same reason it gets neither kPlaced nor kScaled.
    item.remainder = MarkupRemainder{.matrixKey = matrices.GetMatrixKey(),
                                     .matrix = matrices.GetCurrentMatrix(),
                                     .modifiers = MarkupModifiers::kMarkup};
  }
  const bool unscaled = placed->faceView || (placed->behaviour & kMarkupUnscaled) != 0;
  matrices.BeginMarkupBlock(placed->origin, unscaled);
  item.modifiers |= MarkupModifiers::kPlaced;
  if (!unscaled) item.modifiers |= MarkupModifiers::kScaled;
}

void MarkupMesh::Start() {
  mesh_.Start(kMarkupFlags);
  remainder_.Start(kMarkupFlags);
  // AddPolyline only extends this one element, so it has to exist before the first unplaced line
  // arrives.
  remainder_.record.lineElements.Add();
  lineRuns_.clear();
  faceRuns_.clear();
  box_ = {};
  placedBox_ = {};
  hasBlocks_ = false;
  absorbedMeshes_ = 0;
  absorbedPoints_ = 0;
}

void MarkupMesh::Add(std::span<const MarkupTessBlock> blocks, const MarkupContext& context) {
  const MarkupTessBlock* placed = LastPlacedBlock(blocks);
  hasBlocks_ = true;
  isPlaced_ = placed != nullptr;
  // Lines and triangles enter box_ relative to this origin. Without a placed block it is zero, and
  // the subtraction changes nothing.
  origin_ = isPlaced_ ? placed->origin : Vec3d{};
  // Emptied for each list, so that LowerTexts doesn't move the texts of an earlier one a second
  // time.
  textPoints_.clear();

  for (const MarkupTessBlock& block : blocks) {
    if (!block.polylineOffsets.empty()) AddPolyline(block, context.depthOffset);
    AddTriangles(block);
    for (const MarkupText& text : block.texts) AddText(text, block.matrix);
    if (!block.polygonOffsets.empty()) AddPolygon(block);

    // Closed only after all parts of the block are in, so that its polyline and the outlines of
    // its texts share one element and one material.
    if (!lineCorners_.empty()) CloseLines(LineMaterial(block, context));
    if (!triangleCorners_.empty()) CloseTriangles(FaceMaterial(block, context));
  }
  // Has to wait for the last block, as the distance depends on the height of the whole box.
  if (context.onScreen) LowerTexts();
}

void MarkupMesh::AddPolyline(const MarkupTessBlock& block, float depthOffset) {
  const BlockTransform transform(block.matrix);
  const uint32_t first = mesh_.NextPoint();
  for (const Vec3d source : block.polylinePoints) {
    Vec3f point = transform(source.As<float>());
    // Added after the transform, so that the shift runs along z of the result and not of the
    // block.
    point.z += depthOffset;
    mesh_.points.push_back(point);
    box_.Merge(point.As<double>() - origin_);
  }

  if (isPlaced_ && !block.IsPlaced()) {
    for (const Vec3f point : std::span(mesh_.points).subspan(first)) {
      // The remainder numbers its points by itself, so the line gets new indices here, each read
      // just before its point is pushed.
      remainder_.record.lineElements.Extend(remainder_.NextPoint());
      remainder_.points.push_back(point);
    }
    remainder_.record.lineElements.Extend(Store::kPolylineEnd);
  } else {
    for (uint32_t i = first; i < mesh_.NextPoint(); ++i) lineCorners_.push_back(i);
    lineCorners_.push_back(Store::kPolylineEnd);
  }
}

void MarkupMesh::AddTriangles(const MarkupTessBlock& block) {
  const BlockTransform transform(block.matrix);
  // Rounds down to whole triangles: of 8 corners the first 6 are used.
  const size_t wholeCorners = block.triangleCorners.size() / 3 * 3;
  for (const Vec3d source : std::span(block.triangleCorners).first(wholeCorners)) {
    const Vec3f point = transform(source.As<float>());
    triangleCorners_.push_back(mesh_.NextPoint());
    mesh_.points.push_back(point);
    box_.Merge(point.As<double>() - origin_);
  }
}

// Characters are filled in their own plane, and only then moved into place.
void MarkupMesh::AddText(const MarkupText& text, const Matrix4& matrix) {
  const HostRecord<TextTessellation> outlines(&text.font, text.text.c_str());
  const HostRecord<RiSetData> characters(outlines->set);
  const uint32_t first = mesh_.NextPoint();
  for (const Entity character : characters->Items()) AddCharacter(character);

  const BlockTransform transform(matrix);
  // Text points are merged as they stand, without subtracting origin_. Beside a placed block they
  // would not fit the relative contents of box_, so they get a box of their own.
  Box3d& box = isPlaced_ ? placedBox_ : box_;
  // Covers everything appended since `first`, including points that the triangulator added while
  // filling, so each is transformed exactly once.
  for (uint32_t i = first; i < mesh_.NextPoint(); ++i) {
    mesh_.points[i] = transform(mesh_.points[i]);
    box.Merge(mesh_.points[i].As<double>());
    textPoints_.push_back(i);
  }
}

// A character that can't be filled keeps its outlines.
void MarkupMesh::AddCharacter(Entity character) {
  loops_.clear();
  const HostRecord<RiSetData> outlines(character);
  for (const Entity outline : outlines->Items()) {
    const HostRecord<RepresentationItemData> item = ReadTessellatedItem(outline);
    if (!item->tessellation || TypeOf(item->tessellation) != EntityType::Tess3DWire) continue;
    if (const HostRecord<TessBaseData> base(item->tessellation); base) {
      AddOutline(base->Coordinates());
    }
  }

  // The signs of the counts rest on a guess from three points for each outline. If filling fails,
  // all signs are turned round and it is tried once more. The outlines are already in
  // lineCorners_, so they are drawn whatever the outcome.
  if (loops_.empty() || Triangulate(kTowardsViewer)) return;
  NegateCounts(loops_);
  Triangulate(kTowardsViewer);
}

void MarkupMesh::AddOutline(std::span<const double> coordinates) {
  const uint32_t first = mesh_.NextPoint();
  AppendNarrowed(coordinates, mesh_.points);

  const auto count = static_cast<int32_t>(mesh_.NextPoint() - first);
  // The sign tells the triangulator which way the loop runs. A square that starts counterclockwise
  // at point 8 is entered as -4, 8, 9, 10, 11.
  loops_.push_back(StartsCounterClockwise(coordinates) ? -count : count);
  for (uint32_t i = first; i < mesh_.NextPoint(); ++i) {
    loops_.push_back(static_cast<int32_t>(i));
    lineCorners_.push_back(i);
  }
  lineCorners_.push_back(Store::kPolylineEnd);
}

// Unlike the rest of a block, a polygon is taken as it is, without the block's matrix.
void MarkupMesh::AddPolygon(const MarkupTessBlock& block) {
  const std::vector<Vec3d>& points = block.polygonPoints;
  // Replaces what the last character left in loops_ by a single loop with a positive count.
  loops_.assign(1, static_cast<int32_t>(points.size()));
  for (const Vec3d point : points) {
    loops_.push_back(static_cast<int32_t>(mesh_.NextPoint()));
    mesh_.points.push_back(point.As<float>());
  }
  if (points.size() < 3) return;
  // The hint is the side from which the first corner looks clockwise: (0,0), (1,0), (1,1) give
  // (0,0,-1). That agrees with AddOutline, where a positive count goes with a loop not found
  // counterclockwise about the hint.
  Triangulate(CrossProduct(points[0] - points[1], points[2] - points[1]).As<float>());
}

bool MarkupMesh::Triangulate(Vec3f normalHint) {
  return TriangulatePolygon(mesh_.points, loops_, normalHint, [this](const PolygonTriangle& found) {
    for (const TriangleCorner& corner : found.corners) {
      // A negative index marks a corner that is not among the given points. Its position is
      // appended, and its index is read before the push.
      const bool isNew = corner.index < 0;
      triangleCorners_.push_back(isNew ? mesh_.NextPoint() : static_cast<uint32_t>(corner.index));
      if (isNew) mesh_.points.push_back(corner.point);
    }
  });
}

void MarkupMesh::CloseLines(Store::MaterialKey material) {
  // The run is recorded before the element is added, while the size is still the index that the
  // element will get.
  AppendPrimitiveRun(lineRuns_, mesh_.record.lineElements.size(), material);
  mesh_.record.lineElements.Add(lineCorners_);
  lineCorners_.clear();
}

void MarkupMesh::CloseTriangles(Store::MaterialKey material) {
  AppendPrimitiveRun(faceRuns_, mesh_.record.faceElements.size(), material);
  mesh_.record.faceElements.Add(triangleCorners_);
  triangleCorners_.clear();
}

// On the screen a markup hangs from its position rather than standing on it.
void MarkupMesh::LowerTexts() {
  // The box is invalid when nothing has been merged into it, as with a placed markup of text
  // alone, and then there is no height to go by.
  if (!box_.IsValid()) return;
  const double height = box_.Extent().y;
  for (const uint32_t index : textPoints_) {
    float& y = mesh_.points[index].y;
    y = static_cast<float>(y - height);
  }
}

void MarkupMesh::Absorb(const MeshBuffers& source, const MaterialRuns& sourceFaceRuns,
                        const MaterialResolver& materials) {
  // Taken before the source's points are appended at the end, so it is the shift for all their
  // indices: with 10 points present, source point 3 becomes 13.
  const uint32_t first = mesh_.NextPoint();
  const auto takePoints = [first](std::span<const uint32_t> element, size_t cornerSize,
                                  std::vector<uint32_t>& corners) {
    // Steps over whole corners and keeps the first number of each, the point. Normals, texture
    // coordinates and values of the source are not taken over.
    for (size_t i = 0; i < element.size(); i += cornerSize) corners.push_back(first + element[i]);
  };

  const Store::MeshRecord& record = source.record;
  for (size_t face = 0; face < record.faceElements.size(); ++face) {
    takePoints(record.faceElements[face], source.FaceCornerSize(), triangleCorners_);
    // Each source face becomes an element of its own, so that it can keep its material; the
    // resolver's face material is passed along for faces without a run.
    CloseTriangles(MaterialOfElement(sourceFaceRuns, face, materials.GetFaceMaterial()));
  }
  for (size_t line = 0; line < record.lineElements.size(); ++line) {
    takePoints(record.lineElements[line], source.LineCornerSize(), lineCorners_);
    lineCorners_.push_back(Store::kPolylineEnd);
  }
  // The lines of the source, in contrast, are joined into one element, as they share one material.
  if (!lineCorners_.empty()) CloseLines(materials.GetLineMaterial());

  mesh_.points.insert(mesh_.points.end(), source.points.begin(), source.points.end());
  box_.Merge(source.BoxOfPoints());
  ++absorbedMeshes_;
  absorbedPoints_ += source.points.size();
}

bool MarkupMesh::NeedsInserting() const {
  if (absorbedMeshes_ == 0) return hasBlocks_;
  // With a single tessellation, only further points show that blocks added something: 100 absorbed
  // out of 100 gives false, 100 out of 104 gives true.
  return absorbedMeshes_ > 1 || mesh_.points.size() > absorbedPoints_;
}

void MarkupMesh::Insert(Store::Model& model, BuiltItem& item) {
  item.faceMaterialMap = InsertRuns(model, faceRuns_);
  item.lineMaterialMap = InsertRuns(model, lineRuns_);
  item.mesh = model.InsertMesh(mesh_.Finish());
  item.box = box_;
  item.placedBox = placedBox_;
  // The remainder's lines were gathered by Add, but are stored only if PlaceMarkup gave this item
  // a remainder to hold them.
  if (item.remainder) item.remainder->mesh = model.InsertMesh(remainder_.Finish());
}

}  // namespace ZR
