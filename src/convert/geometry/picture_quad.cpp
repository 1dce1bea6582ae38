/*
 * Inserts a picture as a rectangle of two triangles, together with its material, its matrix and
 * the instance that joins them. An invisible picture is inserted as well, with no flags that show
 * it, so the caller gets a key in either case.
 */
#include "convert/geometry/picture_quad.h"

#include "convert/appearance/material_desc.h"

namespace ZR {
namespace {

Store::MeshKey InsertQuadMesh(Store::Model& model, const PictureRectangle& rectangle) {
  const float left = rectangle.x, right = left + rectangle.width;
  // With y = 10 and a height of -4, top is 6. The texture's v = 1 then lies on the lower edge,
  // which turns the picture over.
  const float bottom = rectangle.y, top = bottom + rectangle.height;
  const Vec3f points[] = {{left, bottom, 0}, {right, bottom, 0}, {right, top, 0},
                          {left, bottom, 0}, {right, top, 0},    {left, top, 0}};
  const Store::TexCoord uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  // A corner holds a point index and a texture index, which are equal because both arrays run in
  // step. A negative height reverses the winding, and the two-sided flag keeps such a quad visible
  // from the front.
  return model.InsertMesh({
      .points = points,
      .uvs = uvs,
      .faceElements = {{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      .flags = Store::MeshFlags::kDefault | Store::MeshFlags::kTwoSided,
  });
}

}  // namespace

Store::InstanceKey BuildPictureQuad(Store::Model& model, Store::ImageKey image,
                                    const PictureRectangle& rectangle,
                                    const std::array<float, 12>& matrix, bool visible) {
  const Store::MatrixKey placement = model.InsertMatrixFromFloats(matrix);
  // Without an image the quad is left white, where the picture would be.
  Store::TexturedMaterial textured{.colours = MaterialDesc::PlainColour(kWhite).Colours()};
  if (image != Store::kNoImage) textured.diffuseTextures.push_back({.image = image});
  const Store::MaterialKey material = model.InsertTexturedMaterial(textured);
  return model.InsertInstance({
      .mesh = InsertQuadMesh(model, rectangle),
      .matrix = placement,
      .materials = {material, Store::kNoMaterial, Store::kNoMaterial},
      .flags = visible ? Store::InstanceFlags::kAllShown : 0,
  });
}

}  // namespace ZR
