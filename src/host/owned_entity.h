#pragma once

#include <utility>

#include "host/api.h"

namespace ZR {

// Owns an entity that the plug-in had the host create, and deletes it with kDelete:
//
//   OwnedEntity attribute;
//   if (Failed(Host().KVXMiscAttributeCreate(&record, attribute.Receive()))) ...
template <Status (*HostApiTable::*kDelete)(Entity)>
class BasicOwnedEntity {
 public:
  BasicOwnedEntity() = default;
  explicit BasicOwnedEntity(Entity entity) : entity_(entity) {}
  BasicOwnedEntity(BasicOwnedEntity&& other) noexcept : entity_(other.Detach()) {}

  BasicOwnedEntity& operator=(BasicOwnedEntity&& other) noexcept {
    Reset(other.Detach());
    return *this;
  }

  ~BasicOwnedEntity() { Reset(); }

  Entity Get() const { return entity_; }
  explicit operator bool() const { return static_cast<bool>(entity_); }

  // Deletes what is held and gives the out-argument for a create function.
  Entity* Receive() {
    Reset();
    return &entity_;
  }

  // Hands the entity, and the duty to delete it, to the caller.
  [[nodiscard]] Entity Detach() noexcept { return std::exchange(entity_, {}); }

  void Reset(Entity entity = {}) noexcept {
    if (const Entity old = std::exchange(entity_, entity)) (Host().*kDelete)(old);
  }

 private:
  Entity entity_;
};

using OwnedEntity = BasicOwnedEntity<&HostApiTable::KVXEntityDelete>;
using OwnedGraphics = BasicOwnedEntity<&HostApiTable::KVXGraphicsDelete>;
using OwnedRichTextIterator = BasicOwnedEntity<&HostApiTable::KVXMkpRTFFieldDelete>;
using OwnedCascadedAttributes = BasicOwnedEntity<&HostApiTable::KVXMiscCascadedAttributesDelete>;

}  // namespace ZR
