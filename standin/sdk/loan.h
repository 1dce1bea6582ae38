#pragma once

// Filling and releasing records. Their arrays and texts are copies made through the memory
// callbacks, so a use after the release is a use after free.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "base/scope_exit.h"
#include "host/host_record.h"
#include "standin/object.h"
#include "standin/sdk/calls.h"

namespace ZR::StandIn {

void SetMemoryCallbacks(HostAllocate allocate, HostFree free);

// The number of blocks that were lent and are not yet freed.
uint64_t LentBlockCount();

// Lends memory to one record. It notes in `pointerSlots` which words of the record it has set, so
// that no kind of record needs release code of its own. A field outside the record belongs to an
// element of the array lent last, and is freed with that array.
class Loan {
 public:
  Loan(void* record, size_t recordSize, uint64_t& pointerSlots)
      : record_(static_cast<std::byte*>(record), recordSize), pointerSlots_(pointerSlots) {}

  // Points `field` to `count` new elements for the caller to fill; to none when the count is 0.
  template <typename T>
  std::span<T> Elements(const T*& field, uint32_t& countField, size_t count) {
    T* const elements = Allocate(field, count);
    std::uninitialized_value_construct_n(elements, count);
    countField = static_cast<uint32_t>(count);
    return {elements, count};
  }

  template <typename T>
  void Array(const T*& field, uint32_t& countField, const std::vector<T>& values) {
    std::uninitialized_copy(values.begin(), values.end(), Allocate(field, values.size()));
    countField = static_cast<uint32_t>(values.size());
  }

  template <typename T>
  void Value(const T*& field, const T& value) {
    std::construct_at(Allocate(field, 1), value);
  }

  void Characters(const char*& field, const Text& text);

  // Frees all that was lent to a record.
  static void Free(const void* record, uint64_t pointerSlots) noexcept;

 private:
  struct Block;

  template <typename T>
  T* Allocate(const T*& field, size_t count) {
    if (count == 0) return nullptr;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): some arrays do hold pointers.
    T* const elements = static_cast<T*>(AllocateBytes(&field, count * sizeof(T)));
    field = elements;
    return elements;
  }

  void* AllocateBytes(const void* field, size_t size);

  std::span<std::byte> record_;
  uint64_t& pointerSlots_;
  Block* lastArray_ = nullptr;
};

// Where the size fields of a record lie, and what they hold.
struct SizeField {
  size_t offset;
  uint16_t size;
};

std::vector<SizeField> FindSizeFields(const void* blankRecord, size_t recordSize);

// Refuses a record that is missing or has a wrong size field, nested ones included.
template <typename Record>
Record& Checked(Record* record) {
  static const std::vector<SizeField> sizeFields = []() __attribute__((noinline)) {
    const Record blank = Record();
    return FindSizeFields(&blank, sizeof(blank));
  }
  ();

  if (record == nullptr) throw Refusal::Misuse("a null record");
  for (const SizeField& field : sizeFields) {
    if (std::memcmp(reinterpret_cast<const std::byte*>(record) + field.offset, &field.size,
                    sizeof(field.size)) != 0) {
      throw Refusal::Misuse("a wrong size field");
    }
  }
  return *record;
}

// One bit for each word of a Record that has ever held a loan.
template <typename Record>
  requires(sizeof(Record) <= 64 * sizeof(void*))
inline uint64_t pointerSlotsOf = 0;

template <typename Record>
void EmptyRecord(Record& record) noexcept {
  Loan::Free(&record, pointerSlotsOf<Record>);
  ClearRecord(record);
}

// Has `describe(loan)` fill the record and enters it in the ledger, under the function that has to
// release it. A failure leaves it empty.
template <typename Record, typename Describe>
void Lend(Record& record, Describe describe, uint16_t releasedBy = CurrentFunction()) {
  ClearRecord(record);
  ScopeExit undo([&] { EmptyRecord(record); });
  Loan loan(&record, sizeof(record), pointerSlotsOf<Record>);
  describe(loan);
  undo.Cancel();
  NoteHandedOut(releasedBy);
}

// The release. It is harmless for a record that was never filled.
template <typename Record>
void TakeBack(Record& record) {
  EmptyRecord(record);
  NoteGivenBack(CurrentFunction());
}

}  // namespace ZR::StandIn
