#pragma once

#include <cstdint>

namespace ZR {

// The host's type codes, as far as the plug-in tells them apart.
enum class EntityType : uint32_t {
  NurbsCurve = 13,
  Circle = 14,
  CompositeCurve = 15,
  Line = 22,

  Blend01Surface = 77,
  Blend02Surface = 78,
  Blend03Surface = 79,
  NurbsSurface = 80,
  Cone = 81,
  Cylinder = 82,
  CylindricalSurface = 83,
  OffsetSurface = 84,
  PipeSurface = 85,
  Plane = 86,
  RuledSurface = 87,
  Sphere = 88,
  RevolutionSurface = 89,
  ExtrusionSurface = 90,
  SurfaceFromCurves = 91,
  Torus = 92,
  TransformedSurface = 93,

  MultipleVertex = 143,
  UniqueVertex = 144,
  Edge = 146,
  CoEdge = 147,
  Face = 149,

  Tess3D = 172,
  Tess3DWire = 175,
  TessMarkup = 176,

  CartesianTransformation = 202,
  EntityReference = 203,
  LinkedItem = 204,
  ReferenceOnTopology = 206,
  GeneralTransformation = 207,
  ReferenceOnCsysItem = 208,

  // Representation items.
  BrepModel = 232,
  Curve = 233,
  PointSet = 236,
  PolyBrepModel = 237,
  PolyWire = 238,
  Set = 239,
  CoordinateSystem = 240,

  ProductOccurrence = 310,

  Markup = 502,
  AnnotationItem = 504,
  AnnotationSet = 505,
  AnnotationReference = 506,

  Material = 702,
  HatchingPattern = 724,
  SolidPattern = 725,

  DrawingBlockBasic = 1307,
  DrawingBlockOperator = 1308,
  DrawingPicture = 1312,

  BimContainedInSpatialStructure = 3271,
  BimAggregates = 3272,
  BimFillsElement = 3273,
  BimVoidsElement = 3274,
  BimSpaceBoundary = 3275,
  BimConnectsPathElements = 3276,

  // Markups with a meaning. The codes between the first and the last are all markups.
  FirstMarkupKind = 10111,
  MarkupText = 10111,
  MarkupRichText = 10112,
  MarkupDatum = 10115,
  MarkupGdt = 10116,
  MarkupDimension = 10118,
  LastMarkupKind = 10123,
  OtherLinkableMarkup = 10131,
  FeatureControlFrame = 10140,
  DraftingRow = 10143,

  Unknown = 0xFFFFFFFF,  // No code of the host's: the type could not be read.
};

constexpr bool IsMarkupKind(EntityType type) {
  return type >= EntityType::FirstMarkupKind && type <= EntityType::LastMarkupKind;
}

}  // namespace ZR
