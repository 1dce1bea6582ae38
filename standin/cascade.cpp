// Cascaded attributes. A son takes its father's style and layer unless it has its own, and is shown
// only if all above it are. An occurrence without graphics has those of its prototype.

#include <unordered_map>

#include "standin/drawings.h"
#include "standin/graphics.h"
#include "standin/references.h"
#include "standin/sdk/exports.h"
#include "standin/structure.h"
#include "standin/tessellation.h"

namespace ZR::StandIn {
namespace {

// The graphics that the references of one occurrence hold for occurrences below it.
struct Overrides {
  std::unordered_map<Entity, Graphics> byTarget;
  std::shared_ptr<const Overrides> above;
};

struct Cascade : Object {
  void Apply(const Graphics& own) {
    if (own.style != kNoStyle && !graphics.imposesStyle) {
      graphics.style = own.style;
      graphics.imposesStyle = own.imposesStyle;
    }
    if (own.layer != kNoLayer) graphics.layer = own.layer;
    graphics.shown = graphics.shown && own.shown;
    graphics.removed = graphics.removed || own.removed;
  }

  Graphics graphics;
  std::shared_ptr<const Overrides> overrides;
};

Graphics OwnGraphics(const Named& named) {
  if (named.type == EntityType::ProductOccurrence) {
    const Occurrence* source = FindAlongPrototypes(
        Get<Occurrence>(named), [](const Occurrence& link) { return link.graphics.has_value(); });
    return source != nullptr ? *source->graphics : Graphics{};
  }
  const Graphics own = named.graphics.value_or(Graphics{});
  // A block that the caller made only gathers entities, which bring their own appearance.
  return named.createdBy != 0 ? Graphics{.layer = own.layer} : own;
}

void Inherit(Entity handle, Entity fatherHandle, const Graphics& own) {
  const Cascade& father = Get<Cascade>(fatherHandle);
  Cascade& cascade = Get<Cascade>(handle);
  cascade.graphics = father.graphics;
  cascade.overrides = father.overrides;
  cascade.Apply(own);
}

void CreateHandle(Entity* out) {
  Entity& handle = Required(out);
  handle = Create<Cascade>();
}

void DeleteHandle(Entity handle) { DeleteCreated(Get<Cascade>(handle)); }

// Even when the entity is refused, the handle has inherited.
void Push(Entity handle, Entity entity, Entity fatherHandle) {
  const Named* named = Find<Named>(entity);
  Inherit(handle, fatherHandle, named != nullptr ? OwnGraphics(*named) : Graphics{});
  if (named == nullptr) RefuseEntity(entity);
}

void PushTessFace(Entity handle, Entity item, Entity tessellation, const TessFaceData* face,
                  uint32_t faceIndex, Entity fatherHandle) {
  Get<Item>(item);
  if (faceIndex >= Get<Tess3D>(tessellation).faces.size()) throw Refusal::Misuse("no such face");
  const auto styles = Checked(face).Styles();
  Inherit(handle, fatherHandle, {.style = styles.empty() ? kNoStyle : styles.front()});
}

void PushDrawingEntity(Entity handle, Entity block, uint32_t entityIndex, Entity fatherHandle) {
  Push(handle, Get<DrawingBlock>(block).entities.at(entityIndex), fatherHandle);
}

// Applies what references from above say of the occurrence, the uppermost last, and takes in the
// occurrence's own references for those below it.
void PushReferences(Entity handle, Entity entity, Entity /*context*/) {
  Cascade& cascade = Get<Cascade>(handle);
  const Occurrence* source = FindAlongPrototypes(
      Get<Occurrence>(entity), [](const Occurrence& link) { return !link.references.empty(); });

  for (const Overrides* level = cascade.overrides.get(); level; level = level->above.get()) {
    const auto found = level->byTarget.find(entity);
    if (found != level->byTarget.end()) cascade.Apply(found->second);
  }
  if (source == nullptr) return;

  auto own = std::make_shared<Overrides>();
  for (Entity listed : source->references) {
    const auto* reference = Find<EntityReference>(listed);
    if (reference == nullptr || !reference->graphics) continue;
    const Object* target = FindObject(reference->target);
    if (target != nullptr && target->type == EntityType::ProductOccurrence) {
      own->byTarget.emplace(reference->target, *reference->graphics);
    }
  }
  own->above = cascade.overrides;
  cascade.overrides = std::move(own);
}

void Describe(const Cascade& cascade, CascadedAttributesData& record) {
  record.shown = cascade.graphics.shown;
  record.removed = cascade.graphics.removed;
  record.cascadedValue = static_cast<uint16_t>(cascade.graphics.layer);
  record.style = StyleRecordOf(cascade.graphics.style);
}

const Exports exports{
    Getter<Describe>(),
    Function<&Api::KVXMiscCascadedAttributesCreate, CreateHandle>(),
    Deleter<&Api::KVXMiscCascadedAttributesDelete, DeleteHandle>(),
    Function<&Api::KVXMiscCascadedAttributesPush, Push>(),
    Function<&Api::KVXMiscCascadedAttributesPushTessFace, PushTessFace>(),
    Function<&Api::KVXMiscCascadedAttributesEntityReferencePush, PushReferences>(),
    Function<&Api::KVXDrawingBlockPushMiscCascadedAttributes, PushDrawingEntity>(),
};

}  // namespace

}  // namespace ZR::StandIn
