#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "host/entity.h"
#include "host/entity_type.h"
#include "host/records/graphics.h"
#include "host/records/root_base.h"
#include "standin/text.h"

namespace ZR::StandIn {

// The type of every kind that the plug-in has no code for.
inline constexpr EntityType kOtherType{1};

// Anything that has a handle. It converts to that handle, and stays at its address until it is
// deleted or the stand-in is reset.
struct Object {
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  operator Entity() const { return entity; }

  Entity entity;
  EntityType type = kOtherType;
  uint16_t createdBy =
      0;  // The SDK function that made it for the caller, or 0 for the model's own.
};

// An entity's own appearance. What it leaves open is inherited.
struct Graphics {
  uint32_t style = kNoStyle;
  uint32_t layer = kNoLayer;
  bool shown = true;
  bool removed = false;
  bool imposesStyle = false;  // The style holds even where something below has its own.
};

struct Time {
  int32_t seconds = 0;
};

struct AttributeEntry {
  Text title;
  std::variant<std::monostate, int32_t, double, Time, Text> value;
  uint16_t unit = kNoUnit;  // From AddUnit.
};

struct Attribute {
  Text title;
  std::vector<AttributeEntry> entries;
};

struct BaseUnit {
  uint32_t code = 0;
  int32_t power = 1;
  double factor = 1;
};

uint16_t AddUnit(std::vector<BaseUnit> baseUnits);

// An entity with a root base.
struct Named : Object {
  Text name;
  std::vector<Attribute> attributes;
  std::optional<Graphics> graphics;
  uint32_t persistentId = 0;
  Text persistentIdText;
  Text materialName;
};

// The base of a kind that has a type code.
template <EntityType kType, typename Base = Named>
struct Kind : Base {
  Kind() { this->type = kType; }
};

// Why a call is turned down. The SDK's functions answer with its status.
class Refusal : public std::exception {
 public:
  // A refusal that a correct caller may meet.
  explicit Refusal(const char* reason, Status status = Status::Error)
      : reason_(reason), status_(status) {}

  // One that shows a fault in the caller, and so marks the ledger.
  static Refusal Misuse(const char* reason) {
    Refusal refusal(reason);
    refusal.isMisuse_ = true;
    return refusal;
  }

  const char* what() const noexcept override { return reason_; }
  Status GetStatus() const { return status_; }
  bool IsMisuse() const { return isMisuse_; }

 private:
  const char* reason_;
  Status status_;
  bool isMisuse_ = false;
};

// Gives the object the next handle and keeps it.
Object& Insert(std::unique_ptr<Object> object);

// Deletes the entity, if it still exists.
void Remove(Entity entity) noexcept;

// The object of a handle, or null.
Object* FindObject(Entity entity);

// Throws the Refusal that fits a handle which names nothing of the wanted kind.
[[noreturn]] void RefuseEntity(Entity entity);

template <typename T>
T& Add() {
  return static_cast<T&>(Insert(std::make_unique<T>()));
}

template <typename T>
T& Add(Text name) {
  T& named = Add<T>();
  named.name = std::move(name);
  return named;
}

// The entity as a T, or null when it is none.
template <typename T>
T* Find(Entity entity) {
  Object* const object = FindObject(entity);
  if (object == nullptr) return nullptr;

  // A dynamic_cast would cost more than all the rest of a call, so its answers are remembered.
  static std::array<const std::type_info*, 13> known{};
  const std::type_info* const actual = &typeid(*object);
  const std::type_info*& slot = known[reinterpret_cast<uintptr_t>(actual) % known.size()];
  if (slot != actual) {
    if (dynamic_cast<T*>(object) == nullptr) return nullptr;
    slot = actual;
  }
  return static_cast<T*>(object);
}

// The entity as a T. Throws a Refusal when it is none.
template <typename T>
T& Get(Entity entity) {
  T* const object = Find<T>(entity);
  if (object == nullptr) RefuseEntity(entity);
  return *object;
}

// An entity that is deleted along with whatever holds this.
class Dependent {
 public:
  explicit Dependent(Entity entity = {}) : entity_(entity) {}
  Dependent(Dependent&& other) noexcept : entity_(std::exchange(other.entity_, {})) {}
  Dependent& operator=(Dependent&& other) noexcept {
    std::swap(entity_, other.entity_);
    return *this;
  }
  ~Dependent() { Remove(entity_); }

  Entity Get() const { return entity_; }

 private:
  Entity entity_;
};

}  // namespace ZR::StandIn
