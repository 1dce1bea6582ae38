#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/appearance/material_cache.h"
#include "traversal/entity_tables.h"
#include "traversal/visitors/cascaded_attribute_visitor.h"

namespace ZR {

// The "CascadedAttribute" visitor of the conversion. It turns the style of each item, face, markup
// and drawing entity into materials of the model, and keeps them, with the entity's visibility, for
// the visitors after it.
class MaterialResolver final : public CascadedAttributeVisitor {
 public:
  // With `lineMaterials`, lines outside drawings are black instead of having the material of their
  // faces. With `disable`, occurrences and entity references take no part in the cascade.
  MaterialResolver(MessageSink* sink, VisitorContainer& owner, bool lineMaterials,
                   bool disable = false)
      : CascadedAttributeVisitor(owner),
        cache_(sink),
        lineMaterials_(lineMaterials),
        disabled_(disable) {}

  // Takes effect at the next reset.
  void SetDefaultColour(const Store::Rgba& colour) { defaultColour_ = colour; }

  // The model is not owned; without one every key is Store::kNoMaterial. A reset forgets all keys
  // and makes the two default materials anew.
  void SetModel(Store::Model* model, bool reset);
  Store::Model* GetModel() const { return cache_.GetModel(); }

  // --- Materials on request ---

  Store::MaterialKey GetMaterialKey(const MaterialDesc& desc) {
    return cache_.GetMaterialKey(desc);
  }
  Store::MaterialKey GetDefaultLineMaterial() const { return defaultLineMaterial_; }
  Store::MaterialKey GetDefaultColourMaterial() const { return defaultColourMaterial_; }

  // Store::kNoImage without a model, and for a picture without data or of an unknown format.
  Store::ImageKey GetImageKey(const PictureData& picture);

  // --- The entity entered last. After an occurrence's leave event, that occurrence. ---

  bool IsShown() const { return shown_; }
  bool IsRemoved() const { return removed_; }
  bool IsVisible() const { return shown_ && !removed_; }
  uint32_t GetCascadedValue() const { return cascadedValue_; }

  Store::MaterialKey GetFaceMaterial() const { return faceMaterial_; }
  Store::MaterialKey GetLineMaterial() const { return lineMaterial_; }

  // For an item whose faces all turn out to have the same material of their own.
  void SetFaceMaterial(Store::MaterialKey material) { faceMaterial_ = material; }

  // Whether the current face's style differs from its item's, and if so, its material.
  bool UsesPerFaceMaterial() const { return usesPerFaceMaterial_; }
  Store::MaterialKey GetPerFaceMaterial() const { return perFaceMaterial_; }

  // Whether lines get a material apart from their faces' where the walk is now.
  bool HasLineMaterials() const { return lineMaterials_ && openDrawingModels_ == 0; }

  // The cascaded value that an item, markup or drawing entity had when last entered, or kNoIndex.
  uint32_t GetCascadedValueOf(Entity entity) const;

  // --- Events ---

  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status LeaveProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status EnterDrawingModel(const DrawingModelHolder& model) override;
  Status LeaveDrawingModel(const DrawingModelHolder& model) override;
  Status EnterDrawingView(const DrawingViewHolder& view) override;
  Status LeaveDrawingView(const DrawingViewHolder& view) override;
  Status LeaveRiSet(const RiSetHolder& set) override;
  Status EnterTessFace(const TessFaceView& face) override;

#define ZR_HANDLE_AS(Kind, Holder, Group)                                            \
  Status Enter##Kind(const Holder& holder) override { return Enter##Group(holder); } \
  Status Leave##Kind(const Holder&) override { return Leave##Group(); }
  ZR_HANDLE_AS(DrawingBlockGroup, DrawingBlockBasicHolder, DrawingEntity)
  ZR_HANDLE_AS(DrawingBlockBasic, DrawingBlockBasicHolder, DrawingEntity)
  ZR_HANDLE_AS(DrawingBlockEntity, DrawingBlockEntityHolder, DrawingEntity)
  ZR_HANDLE_AS(Markup, MarkupHolder, DrawingEntity)
  ZR_HANDLE_AS(Tess3DWire, Tess3DWireHolder, GeometryItem)
  ZR_HANDLE_AS(RiPointSet, RiPointSetHolder, GeometryItem)
  ZR_HANDLE_AS(RiPolyWire, EntityHolder, GeometryItem)
  ZR_HANDLE_AS(RiCurve, RiCurveHolder, GeometryItem)
  ZR_HANDLE_AS(RiPolyBrepModel, RiPolyBrepModelHolder, GeometryItem)
  ZR_HANDLE_AS(RiCoordinateSystem, RiCoordinateSystemHolder, GeometryItem)
  ZR_HANDLE_AS(RiBrepModel, RiBrepModelHolder, GeometryItem)
#undef ZR_HANDLE_AS

 private:
  Status EnterDrawingEntity(const HostDataHolder& holder);
  Status LeaveDrawingEntity();
  Status EnterGeometryItem(const HostDataHolder& holder) { return ResolveEntityStyle(holder); }
  Status LeaveGeometryItem();

  // Occurrences and drawing views, whose attributes come back when what they hold has been walked.
  void OpenScope();
  void CloseScope();

  Status ResolveEntityStyle(const HostDataHolder& holder);
  const CascadedAttributes* Resolve(Entity entity);
  void TakeState(const CascadedAttributes& attributes);
  std::optional<Store::MaterialKey> GetPbrMaterialKey(const CascadedAttributes& style);
  Store::MaterialKey GetFaceMaterialKey(const CascadedAttributes& style,
                                        Store::LinePatternKey linePattern);
  Store::MaterialKey GetLineMaterialKey(const CascadedAttributes& style,
                                        Store::LinePatternKey linePattern);

  MaterialCache cache_;
  const bool lineMaterials_;
  const bool disabled_;
  Store::Rgba defaultColour_ = kBlack;
  Store::MaterialKey defaultLineMaterial_ = Store::kNoMaterial;
  Store::MaterialKey defaultColourMaterial_ = Store::kNoMaterial;

  // Attributes are interned, so equal ones have equal addresses.
  std::vector<const CascadedAttributes*> scopes_;
  const CascadedAttributes* entityStyle_ = nullptr;
  const CascadedAttributes* perFaceStyle_ = nullptr;
  uint32_t openDrawingModels_ = 0;

  Store::MaterialKey faceMaterial_ = Store::kNoMaterial;
  Store::MaterialKey perFaceMaterial_ = Store::kNoMaterial;
  Store::MaterialKey lineMaterial_ = Store::kNoMaterial;
  bool usesPerFaceMaterial_ = false;
  bool shown_ = true;
  bool removed_ = false;
  uint32_t cascadedValue_ = kNoIndex;
  EntityMap<uint32_t> cascadedValues_;
};

}  // namespace ZR
