#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/geometry/built_item.h"
#include "convert/geometry/mesh/markup_context.h"
#include "convert/geometry/mesh/material_runs.h"
#include "convert/geometry/mesh/mesh_buffers.h"
#include "traversal/decoders/markup_tess_block.h"

namespace ZR {

// Moves the matrix writer to the origin of the last placed block, if there is one, and gives the
// item its modifiers. Lines that must not move along give the item a remainder, as yet without
// mesh.
void PlaceMarkup(std::span<const MarkupTessBlock> blocks, const MarkupContext& context,
                 BuiltItem& item);

// The mesh of one markup, or of everything in one drawing block group. Each block gives at most one
// line element and one face element, in the block's colour.
class MarkupMesh {
 public:
  void Start();

  void Add(std::span<const MarkupTessBlock> blocks, const MarkupContext& context);

  // A group is shown as one mesh, so it takes in the lines and triangles of those of its entities
  // that come as ordinary tessellations.
  void Absorb(const MeshBuffers& source, const MaterialRuns& sourceFaceRuns,
              const MaterialResolver& materials);

  // False when nothing was added, or nothing but one tessellation, whose own mesh says more.
  bool NeedsInserting() const;

  // Stores the mesh, its material maps and the remainder's mesh, and enters them in the item.
  void Insert(Store::Model& model, BuiltItem& item);

 private:
  void AddPolyline(const MarkupTessBlock& block, float depthOffset);
  void AddTriangles(const MarkupTessBlock& block);
  void AddText(const MarkupText& text, const Matrix4& matrix);
  void AddCharacter(Entity character);
  void AddOutline(std::span<const double> coordinates);
  void AddPolygon(const MarkupTessBlock& block);
  bool Triangulate(Vec3f normalHint);
  void CloseLines(Store::MaterialKey material);
  void CloseTriangles(Store::MaterialKey material);
  void LowerTexts();

  MeshBuffers mesh_;
  MeshBuffers remainder_;
  MaterialRuns lineRuns_;
  MaterialRuns faceRuns_;
  Box3d box_;
  Box3d placedBox_;
  bool hasBlocks_ = false;
  size_t absorbedMeshes_ = 0;
  size_t absorbedPoints_ = 0;

  // Of the list of blocks being added.
  bool isPlaced_ = false;
  Vec3d origin_;
  std::vector<uint32_t> textPoints_;

  // Of the block being added.
  std::vector<uint32_t> lineCorners_;
  std::vector<uint32_t> triangleCorners_;
  std::vector<int32_t> loops_;  // As TriangulatePolygon takes them.
};

}  // namespace ZR
