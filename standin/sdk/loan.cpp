#include "standin/sdk/loan.h"

#include <bit>
#include <cstdlib>
#include <new>

namespace ZR::StandIn {
namespace {

constinit HostAllocate allocateMemory = std::malloc;
constinit HostFree freeMemory = std::free;
constinit uint64_t lentBlocks = 0;

}  // namespace

// Stands in front of the memory that is lent.
struct Loan::Block {
  Block* next;    // What was lent to the elements of an array.
  HostFree free;  // The callbacks may have changed by the time of the release.
};

void SetMemoryCallbacks(HostAllocate allocate, HostFree free) {
  if (allocate == nullptr || free == nullptr) throw Refusal("a null memory callback");
  allocateMemory = allocate;
  freeMemory = free;
}

uint64_t LentBlockCount() { return lentBlocks; }

void Loan::Characters(const char*& field, const Text& text) {
  if (text.Get() == nullptr) return;
  const size_t size = text.View().size() + 1;
  std::memcpy(Allocate(field, size), text.Get(), size);
}

void* Loan::AllocateBytes(const void* field, size_t size) {
  void* const memory = allocateMemory(sizeof(Block) + size);
  if (memory == nullptr) throw std::bad_alloc();
  ++lentBlocks;
  Block* const block = new (memory) Block{nullptr, freeMemory};

  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(field) - reinterpret_cast<uintptr_t>(record_.data());
  if (offset < record_.size()) {
    pointerSlots_ |= uint64_t{1} << (offset / sizeof(void*));
    lastArray_ = block;
  } else {
    block->next = std::exchange(lastArray_->next, block);
  }
  return block + 1;
}

void Loan::Free(const void* record, uint64_t pointerSlots) noexcept {
  for (; pointerSlots != 0; pointerSlots &= pointerSlots - 1) {
    const auto slot = static_cast<size_t>(std::countr_zero(pointerSlots));
    Block* lent = nullptr;
    std::memcpy(&lent, static_cast<const std::byte*>(record) + slot * sizeof(void*), sizeof(void*));
    if (lent == nullptr) continue;

    for (Block* block = lent - 1; block != nullptr; --lentBlocks) {
      const Block header = *block;
      header.free(block);
      block = header.next;
    }
  }
}

// A nested record begins at a multiple of 8, and its size is the only default there that fits in
// the room that is left.
std::vector<SizeField> FindSizeFields(const void* blankRecord, size_t recordSize) {
  constexpr size_t kRecordAlignment = 8;
  std::vector<SizeField> fields;
  for (size_t offset = 0; offset < recordSize; offset += kRecordAlignment) {
    uint16_t size = 0;
    std::memcpy(&size, static_cast<const std::byte*>(blankRecord) + offset, sizeof(size));
    if (size != 0 && offset + size <= recordSize) fields.push_back({offset, size});
  }
  return fields;
}

}  // namespace ZR::StandIn
