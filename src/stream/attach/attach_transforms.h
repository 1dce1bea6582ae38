#pragma once

#include "zr/store/scene.h"

namespace ZR::Store {

// The transform that scales a point by `scale` and then applies `transform`.
Matrix3x4 ScaleThen(double scale, const Matrix3x4& transform);

// Where an included model goes: scaled from its own unit to its parent's, unless either is unknown
// (0), then placed by `include`, then by `parent`.
Matrix3x4 ComposeAttachTransform(double parentScale, double childScale, const Matrix3x4& parent,
                                 const Matrix3x4& include);

// Moves a camera with its model. The window grows and shrinks as the model does.
void TransformCamera(ViewCamera& camera, const Matrix3x4& transform);

}  // namespace ZR::Store
