/*
 * Holds the one list from which the code for each kind is generated: a user defines a macro with
 * three parameters, passes it to ZR_VISIT_KINDS and undefines it again. Here that yields the
 * enumerators; VisitorBase makes its virtual operations from the list, and VisitorContainer makes
 * the overrides, which use the number as an index into its audiences. A new row therefore adds an
 * enumerator and a pair of operations together, and its holder type must be declared where those
 * are. The table limit is taken from ModelFile, so that kind has to keep the highest number.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The kinds of entity that the walks report, as KIND(number, name, holder). Whatever exists once
// for each kind is made from this list. No walk reports Reserved, and none leaves a vertex.
#define ZR_VISIT_KINDS(KIND)                             \
  KIND(2, DrawingModel, DrawingModelHolder)              \
  KIND(3, DrawingSheet, DrawingSheetHolder)              \
  KIND(4, DrawingBlockGroup, DrawingBlockBasicHolder)    \
  KIND(5, DrawingBlockBasic, DrawingBlockBasicHolder)    \
  KIND(6, DrawingBlockEntity, DrawingBlockEntityHolder)  \
  KIND(7, DrawingView, DrawingViewHolder)                \
  KIND(8, MarkupView, MarkupViewHolder)                  \
  KIND(9, Reserved, EntityHolder)                        \
  KIND(10, TessMarkup, TessMarkupHolder)                 \
  KIND(11, Tess3DWire, Tess3DWireHolder)                 \
  KIND(12, TessFace, TessFaceView)                       \
  KIND(13, Tess3D, Tess3DHolder)                         \
  KIND(14, MultipleVertex, MultipleVertexHolder)         \
  KIND(15, UniqueVertex, UniqueVertexHolder)             \
  KIND(16, WireEdge, WireEdgeHolder)                     \
  KIND(17, Edge, EdgeHolder)                             \
  KIND(18, CoEdge, CoEdgeHolder)                         \
  KIND(19, Loop, LoopHolder)                             \
  KIND(20, Face, FaceHolder)                             \
  KIND(21, Shell, ShellHolder)                           \
  KIND(22, Connex, ConnexHolder)                         \
  KIND(23, BrepData, BrepDataHolder)                     \
  KIND(24, MarkupDatum, MarkupDatumHolder)               \
  KIND(25, MarkupGDT, MarkupGDTHolder)                   \
  KIND(26, MarkupDimension, MarkupDimensionHolder)       \
  KIND(27, Markup, MarkupHolder)                         \
  KIND(28, AnnotationItem, AnnotationItemHolder)         \
  KIND(29, AnnotationSet, AnnotationSetHolder)           \
  KIND(30, AnnotationEntity, EntityHolder)               \
  KIND(31, RiPointSet, RiPointSetHolder)                 \
  KIND(32, RiPolyWire, EntityHolder)                     \
  KIND(33, RiCurve, RiCurveHolder)                       \
  KIND(34, RiPolyBrepModel, RiPolyBrepModelHolder)       \
  KIND(35, RiSet, RiSetHolder)                           \
  KIND(36, RiCoordinateSystem, RiCoordinateSystemHolder) \
  KIND(37, RiBrepModel, RiBrepModelHolder)               \
  KIND(38, RepresentationItem, RepresentationItemHolder) \
  KIND(39, PartDefinition, PartDefinitionHolder)         \
  KIND(40, ProductOccurrence, ProductOccurrenceHolder)   \
  KIND(41, ModelFile, ModelFileHolder)

namespace ZR {

// The numbers start at 2, so a table of kVisitKindLimit entries has 42 places, and the first two
// belong to no kind.
enum class VisitKind : uint32_t {
// The holder is dropped, so this header needs none of the holder types: KIND(21, Shell,
// ShellHolder) becomes Shell = (21).
#define ZR_ENUMERATOR(number, name, Holder) name = (number),
  ZR_VISIT_KINDS(ZR_ENUMERATOR)
#undef ZR_ENUMERATOR
};

// The size of a table that is indexed by kind.
inline constexpr size_t kVisitKindLimit = static_cast<size_t>(VisitKind::ModelFile) + 1;

}  // namespace ZR
