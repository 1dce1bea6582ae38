#include "standin/object.h"

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// The objects by handle. Handles are never used twice, and a walk makes and deletes millions of
// them, so the table is cut into pages that go away once they are spent.
class ObjectTable {
 public:
  ~ObjectTable() { Clear(); }

  Object& Insert(std::unique_ptr<Object> object) {
    const size_t number = next_ / kPageSize;
    if (number == pages_.size()) pages_.push_back(std::make_unique<Page>());
    Page& page = *pages_[number];

    object->entity = {next_};
    return *(page.objects[next_++ % kPageSize] = std::move(object));
  }

  Object* Find(uint64_t handle) const {
    const size_t number = handle / kPageSize;
    if (number >= pages_.size() || !pages_[number]) return nullptr;
    return pages_[number]->objects[handle % kPageSize].get();
  }

  void Remove(uint64_t handle) {
    if (Find(handle) == nullptr) return;
    std::unique_ptr<Page>& page = pages_[handle / kPageSize];
    // The object dies last, since it may remove its dependents.
    const std::unique_ptr<Object> object = std::move(page->objects[handle % kPageSize]);
    if (++page->removed == kPageSize) page.reset();
  }

  bool WasRemoved(uint64_t handle) const { return handle < next_ && Find(handle) == nullptr; }

  void Clear() {
    const auto pages = std::exchange(pages_, {});
    next_ = 1;
  }

 private:
  static constexpr size_t kPageSize = 1024;

  struct Page {
    std::array<std::unique_ptr<Object>, kPageSize> objects;
    size_t removed = 0;
  };

  std::vector<std::unique_ptr<Page>> pages_;
  uint64_t next_ = 1;
};

constinit ObjectTable objects;
const OnReset clearObjects([] { objects.Clear(); });

void DeleteEntity(Entity entity) { DeleteCreated(Get<Object>(entity)); }

void GetType(Entity entity, EntityType* type) { Required(type) = Get<Object>(entity).type; }

const Exports exports{
    Deleter<&Api::KVXEntityDelete, DeleteEntity>(),
    Function<&Api::KVXEntityGetType, GetType>(),
};

}  // namespace

Object& Insert(std::unique_ptr<Object> object) { return objects.Insert(std::move(object)); }

void Remove(Entity entity) noexcept { objects.Remove(entity.handle); }

Object* FindObject(Entity entity) { return objects.Find(entity.handle); }

void RefuseEntity(Entity entity) {
  if (!entity) throw Refusal("a null entity", Status::NullEntity);
  if (objects.WasRemoved(entity.handle)) throw Refusal::Misuse("a deleted entity");
  throw Refusal("an entity of the wrong type");
}

void DeleteCreated(const Object& object) {
  if (object.createdBy == 0) throw Refusal::Misuse("an entity that the caller didn't create");
  NoteGivenBack(object.createdBy);
  Remove(object);
}

}  // namespace ZR::StandIn
