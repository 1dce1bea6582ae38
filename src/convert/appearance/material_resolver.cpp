/*
 * Works out the materials and the visibility of what the traversal has entered, and keeps them as
 * state for later visitors to read. ResolveEntityStyle sets the style and materials of an item,
 * and EnterTessFace then compares a face's style with that one. Keys come from a physically based
 * host material if there is one, and otherwise from the cache. Occurrences and drawing views open
 * scopes, which supply the state again when they close. A reset through SetModel belongs before a
 * walk, because it makes the default materials.
 */
#include "convert/appearance/material_resolver.h"

#include "convert/appearance/pbr_material.h"
#include "convert/appearance/textures.h"

namespace ZR {
namespace {

MaterialDesc DescribeFaces(const CascadedAttributes& style, Store::LinePatternKey linePattern) {
  // Without a host material the other three colours keep their defaults and isPlainColour stays
  // true, so the cache may choose a plain colour material.
  if (!style.HasMaterial()) {
    return {.diffuse = MakeRgba(style.GetColor(), style.GetAlpha()), .linePattern = linePattern};
  }
  MaterialColors colours;
  style.GetMaterialColors(colours);  // a colour that can't be read is black
  return {
      .isPlainColour = false,
      .diffuse = MakeRgba(LoadVec3(colours.diffuse.data()), style.GetAlpha()),
      .specular = MakeRgba(LoadVec3(colours.specular.data())),
      .emissive = MakeRgba(LoadVec3(colours.emissive.data())),
      .ambient = MakeRgba(LoadVec3(colours.ambient.data())),
      .texture = style.GetTexture(),
      .linePattern = linePattern,
  };
}

}  // namespace

void MaterialResolver::SetModel(Store::Model* model, bool reset) {
  cache_.SetModel(model);
  if (!reset) return;
  cache_.Clear();
  // The defaults are requested after the model is set and the cache cleared, so that their keys
  // belong to the new model and not to an old entry.
  defaultLineMaterial_ = GetMaterialKey(MaterialDesc::PlainColour(kBlack));
  defaultColourMaterial_ = GetMaterialKey(MaterialDesc::PlainColour(defaultColour_));

  // A block operator is drawn without a style of its own, so these must be keys of this model too.
  faceMaterial_ = defaultColourMaterial_;
  lineMaterial_ = defaultLineMaterial_;
  entityStyle_ = nullptr;
  usesPerFaceMaterial_ = false;
}

Store::ImageKey MaterialResolver::GetImageKey(const PictureData& picture) {
  return GetModel() != nullptr ? ZR::GetImageKey(*GetModel(), picture) : Store::kNoImage;
}

uint32_t MaterialResolver::GetCascadedValueOf(Entity entity) const {
  const auto found = cascadedValues_.find(entity);
  return found != cascadedValues_.end() ? found->second : kNoIndex;
}

Status MaterialResolver::EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) {
  if (disabled_) return Status::Ok;
  const Status status = CascadedAttributeVisitor::EnterProductOccurrence(occurrence);
  // The leave event closes a scope without knowing this status, so one is opened even when the
  // base visitor fails. Otherwise pushes and pops would no longer match.
  OpenScope();
  return status;
}

Status MaterialResolver::LeaveProductOccurrence(const ProductOccurrenceHolder&) {
  if (!disabled_) CloseScope();
  return Status::Ok;
}

Status MaterialResolver::EnterDrawingModel(const DrawingModelHolder&) {
  ++openDrawingModels_;
  return Status::Ok;
}

Status MaterialResolver::LeaveDrawingModel(const DrawingModelHolder&) {
  --openDrawingModels_;
  return Status::Ok;
}

Status MaterialResolver::EnterDrawingView(const DrawingViewHolder& view) {
  // The push comes first because OpenScope resolves the attributes on top of the stack. CloseScope
  // undoes both.
  Push(view.GetEntity());
  OpenScope();
  return Status::Ok;
}

Status MaterialResolver::LeaveDrawingView(const DrawingViewHolder&) {
  CloseScope();
  return Status::Ok;
}

// The members have left their own visibility behind.
Status MaterialResolver::LeaveRiSet(const RiSetHolder& set) {
  const CascadedAttributes* style = Resolve(set.GetEntity());
  if (style == nullptr) return Status::Error;
  shown_ = style->IsShown();
  removed_ = style->IsRemoved();
  return Status::Ok;
}

Status MaterialResolver::EnterTessFace(const TessFaceView& face) {
  if (const Status status = CascadedAttributeVisitor::EnterTessFace(face); Failed(status)) {
    return status;
  }
  const CascadedAttributes* style = Resolve({});
  if (style == nullptr) return Status::Error;
  // No item has been entered since the reset, so there is no style to compare the face's with.
  if (entityStyle_ == nullptr) return Status::Ok;

  usesPerFaceMaterial_ = style != entityStyle_;
  // Neighbouring faces often share a style, so the last key is kept. In an item of style S, faces
  // of styles T, T, S, T look up a material once: the S face clears the flag but leaves
  // perFaceStyle_ at T.
  if (usesPerFaceMaterial_ && style != perFaceStyle_) {
    perFaceMaterial_ = GetFaceMaterialKey(*style, Store::kNoLinePattern);
    perFaceStyle_ = style;
  }
  return Status::Ok;
}

Status MaterialResolver::EnterDrawingEntity(const HostDataHolder& holder) {
  Push(holder.GetEntity());
  return ResolveEntityStyle(holder);
}

Status MaterialResolver::LeaveDrawingEntity() {
  Pop();
  return LeaveGeometryItem();
}

Status MaterialResolver::LeaveGeometryItem() {
  // The cascaded value goes back to that of the enclosing scope. Visibility and materials stay
  // those of the item until something else is entered or closed.
  cascadedValue_ = scopes_.empty() ? kNoIndex : scopes_.back()->GetCascadedValue();
  return Status::Ok;
}

void MaterialResolver::OpenScope() {
  const CascadedAttributes* attributes = nullptr;
  ResolveAttributes(attributes, {}, /*useLinks=*/false);  // can't fail after a push
  scopes_.push_back(attributes);
  TakeState(*attributes);
}

void MaterialResolver::CloseScope() {
  Pop();
  // The state comes from the scope being closed, not from the one around it, so it must be read
  // before pop_back. After B inside A is left, the state is B's, while items that follow fall back
  // to A's cascaded value when they are left.
  TakeState(*scopes_.back());
  scopes_.pop_back();
}

Status MaterialResolver::ResolveEntityStyle(const HostDataHolder& holder) {
  const Entity entity = holder.GetEntity();
  // A reference names the item, never the wire tessellation inside it.
  entityStyle_ = Resolve(GetCurrentItem() ? GetCurrentItem() : entity);
  if (entityStyle_ == nullptr) return Status::Error;
  const CascadedAttributes& style = *entityStyle_;

  usesPerFaceMaterial_ = false;
  // Forgets the face style of the previous item, so that the first differing face of this one
  // looks its material up.
  perFaceStyle_ = nullptr;
  shown_ = style.IsShown();
  removed_ = style.IsRemoved();
  if (entity) cascadedValues_[entity] = cascadedValue_ = style.GetCascadedValue();

  // A pattern that can't be read leaves the lines solid.
  Store::LinePatternKey linePattern;
  const Status status = cache_.GetLinePatternKey(style.GetLinePatternIndex(), linePattern);
  // The materials are made whatever the status is, since GetLinePatternKey sets the key to none
  // before it can fail. The status is returned only after that.
  faceMaterial_ = GetFaceMaterialKey(style, linePattern);
  lineMaterial_ = HasLineMaterials() ? GetLineMaterialKey(style, linePattern) : faceMaterial_;
  return status;
}

// An entity reference that yields no attributes, as one on topology does, leaves the entity those
// that it has without it. Null only before the first push.
const CascadedAttributes* MaterialResolver::Resolve(Entity entity) {
  const CascadedAttributes* attributes = nullptr;
  ResolveAttributes(attributes, entity, /*useLinks=*/!disabled_);
  // The second attempt leaves the links out. It also runs when the visitor is disabled, where it
  // repeats the first.
  if (attributes == nullptr) ResolveAttributes(attributes, entity, /*useLinks=*/false);
  return attributes;
}

void MaterialResolver::TakeState(const CascadedAttributes& attributes) {
  shown_ = attributes.IsShown();
  removed_ = attributes.IsRemoved();
  cascadedValue_ = attributes.GetCascadedValue();
}

std::optional<Store::MaterialKey> MaterialResolver::GetPbrMaterialKey(
    const CascadedAttributes& style) {
  Store::Model* model = GetModel();
  if (model == nullptr || !style.HasMaterial()) return std::nullopt;
  // These materials don't pass through the cache, so each call reads the host's attributes and
  // textures again.
  const std::optional<Store::FullMaterial> material = ReadPbrMaterial(
      *model, style.GetColourOrMaterialIndex(), static_cast<float>(style.GetAlpha()));
  if (!material) return std::nullopt;
  return model->InsertFullMaterial(*material);
}

Store::MaterialKey MaterialResolver::GetFaceMaterialKey(const CascadedAttributes& style,
                                                        Store::LinePatternKey linePattern) {
  // A physically based material takes precedence, and the line pattern is then not used.
  if (const std::optional<Store::MaterialKey> key = GetPbrMaterialKey(style)) return *key;
  return GetMaterialKey(DescribeFaces(style, linePattern));
}

Store::MaterialKey MaterialResolver::GetLineMaterialKey(const CascadedAttributes& style,
                                                        Store::LinePatternKey linePattern) {
  const TextureBlock* texture = style.GetTexture();
  // No diffuse colour is given, so lines take the default black and not the colour of the style.
  return GetMaterialKey(
      {.isPlainColour = texture == nullptr, .texture = texture, .linePattern = linePattern});
}

}  // namespace ZR
