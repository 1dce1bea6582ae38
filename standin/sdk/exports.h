#pragma once

// How a file adds functions to the SDK:
//
//   void DescribeLoop(const Loop& loop, LoopData& record, Loan& loan) { ... }
//   void GetType(Entity entity, EntityType* type) { ... }
//
//   const Exports exports{Getter<DescribeLoop>(), Function<&Api::KVXEntityGetType, GetType>()};
//
// A body fails by throwing, a Refusal or anything else; one that fails all the time may return a
// Status instead. Counting, injected faults, size checks, releases and the ledger are seen to here.

#include <initializer_list>
#include <type_traits>

#include "base/scope_exit.h"
#include "host/host_record.h"
#include "standin/object.h"
#include "standin/sdk/calls.h"
#include "standin/sdk/loan.h"

namespace ZR::StandIn {

using Api = HostApiTable;

// Makes an entity that the caller of the current function has to delete.
template <typename T>
T& Create(std::unique_ptr<T> object = std::make_unique<T>()) {
  T& created = static_cast<T&>(Insert(std::move(object)));
  created.createdBy = CurrentFunction();
  NoteHandedOut(created.createdBy);
  return created;
}

// Deletes what Create made, and refuses anything else.
void DeleteCreated(const Object& object);

// What a pointer argument points to. It must not be null.
template <typename T>
T& Required(T* argument) {
  if (argument == nullptr) throw Refusal::Misuse("a null pointer");
  return *argument;
}

// The number by which the bookkeeping knows an entry of the table.
template <auto kEntry>
uint16_t FunctionPosition() {
  const auto offset = reinterpret_cast<const std::byte*>(&(implementations.*kEntry)) -
                      reinterpret_cast<const std::byte*>(&implementations);
  return static_cast<uint16_t>(static_cast<size_t>(offset) / sizeof(void*));
}

namespace Detail {

// `Frees` tells from the first argument whether a call gives something back.
template <auto kEntry, auto kBody, typename Frees>
struct Wrapper {
  template <typename First, typename... Rest>
  [[gnu::flatten]] static Status Call(First first, Rest... rest) noexcept {
    const Status injected = BeginCall(FunctionPosition<kEntry>());
    const ScopeExit end([] { EndCall(); });
    if (Failed(injected) && !Frees()(first)) return injected;
    try {
      if constexpr (std::is_void_v<decltype(kBody(first, rest...))>) {
        kBody(first, rest...);
        return injected;
      } else {
        const Status status = kBody(first, rest...);
        return Failed(injected) ? injected : status;
      }
    } catch (...) {
      return StatusOfException();
    }
  }
};

template <auto kDescribe>
struct RecordGetter;

template <typename Subject, typename Record, typename... MaybeLoan,
          void (*kDescribe)(Subject, Record&, MaybeLoan...)>
struct RecordGetter<kDescribe> {
  using Key = RecordKey<Record>;
  static constexpr auto kEntry = Record::kGetter;

  // Says whether a key asks for the release.
  bool operator()(Key key) const { return key == ReleaseKey<Record>(); }

  static Subject SubjectOf(Key key) {
    if constexpr (std::is_same_v<Subject, Key>) {
      return key;
    } else {
      return Get<std::remove_cvref_t<Subject>>(key);
    }
  }

  static void Body(Key key, Record* out) {
    Record& record = Checked(out);
    if (key == ReleaseKey<Record>()) return TakeBack(record);
    Lend(record, [&]([[maybe_unused]] Loan& loan) {
      kDescribe(SubjectOf(key), record, static_cast<MaybeLoan>(loan)...);
    });
  }
};

struct Never {
  bool operator()(const auto&) const { return false; }
};

struct Always {
  bool operator()(const auto&) const { return true; }
};

struct WhenNull {
  bool operator()(const auto& first) const { return !first; }
};

}  // namespace Detail

struct Export {};

struct Exports {
  Exports(std::initializer_list<Export>) {}
};

// Any function. The body takes the arguments of the table's entry.
template <auto kEntry, auto kBody, typename Frees = Detail::Never>
Export Function() {
  implementations.*kEntry = &Detail::Wrapper<kEntry, kBody, Frees>::Call;
  return {};
}

// A function that deletes its argument.
template <auto kEntry, auto kBody>
Export Deleter() {
  return Function<kEntry, kBody, Detail::Always>();
}

// A function whose body does the release itself when its first argument is null.
template <auto kEntry, auto kBody>
Export LooseGetter() {
  return Function<kEntry, kBody, Detail::WhenNull>();
}

// The getter of a record, made from a function (subject, Record&) or (subject, Record&, Loan&). The
// subject is a const reference to the kind that the entity must be, or else the key itself.
template <auto kDescribe>
Export Getter() {
  using Getter = Detail::RecordGetter<kDescribe>;
  return Function<Getter::kEntry, &Getter::Body, Getter>();
}

}  // namespace ZR::StandIn
