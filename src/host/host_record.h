#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "host/api.h"

namespace ZR {
namespace Detail {

// A record names its getter either as kGetter, an entry of the table, or as a static function
// Get(key, record*, further arguments with defaults).
template <typename Record>
concept HasTableGetter = requires { Record::kGetter; };

template <typename Key, typename Record, typename... Extra>
Key FirstArgumentOf(Status (*)(Key, Record*, Extra...));

template <typename Record>
auto KeyOf() {
  if constexpr (HasTableGetter<Record>) {
    return decltype(FirstArgumentOf(HostApiTable{}.*Record::kGetter)){};
  } else {
    return decltype(FirstArgumentOf(&Record::Get)){};
  }
}

}  // namespace Detail

// What a record is fetched by: an entity, an index into a global table, or a pointer.
template <typename Record>
using RecordKey = decltype(Detail::KeyOf<Record>());

// The key with which a getter releases its record instead of filling it.
template <typename Record>
constexpr RecordKey<Record> ReleaseKey() {
  if constexpr (requires { Record::kReleaseKey; }) {
    return Record::kReleaseKey;
  } else if constexpr (std::is_same_v<RecordKey<Record>, uint32_t>) {
    return kNoIndex;
  } else {
    return {};
  }
}

// Makes a record as new. In place: assigning a temporary stalls the processor on the size field,
// for longer than a whole call of the host may take.
template <typename Record>
void ClearRecord(Record& record) {
  std::construct_at(&record);
}

// A record that the host has filled, given back at the end of the scope:
//
//   const HostRecord<MarkupViewData> view(entity);
//   if (!view) return view.Status();
//   for (Entity annotation : view->Annotations()) ...
//
// After a failure the record is empty, so it may be read without a test. A null entity is no
// failure: as with the host itself, it gives an empty record and Status::Ok.
template <typename Record>
class HostRecord {
 public:
  using Key = RecordKey<Record>;

  // An empty record, for a later Fetch.
  HostRecord() = default;

  template <typename... Extra>
  explicit HostRecord(Key key, Extra... extra) {
    Fetch(key, extra...);
  }

  HostRecord(HostRecord&& other) noexcept { Take(other); }

  HostRecord& operator=(HostRecord&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }

  ~HostRecord() { GiveBack(); }

  // Releases what is held, then reads the record of `key`.
  template <typename... Extra>
  ZR::Status Fetch(Key key, Extra... extra) {
    Release();
    // A null index is still put to the host, which has an answer for it: Status::NoColour.
    const bool isNull = key == ReleaseKey<Record>();
    if (isNull && !std::is_integral_v<Key>) return status_ = ZR::Status::Ok;

    status_ = Call(key, extra...);
    if (Failed(status_)) ClearRecord(record_);
    held_ = !Failed(status_) && !isNull;
    return status_;
  }

  // Gives the record back early, for a caller who wants the status of that. Leaves it empty.
  ZR::Status Release() noexcept {
    if (!held_) return ZR::Status::Ok;
    const ZR::Status status = GiveBack();
    ClearRecord(record_);
    return status;
  }

  // The status of the last fetch.
  ZR::Status Status() const { return status_; }
  explicit operator bool() const { return !Failed(status_); }

  const Record& operator*() const { return record_; }
  const Record* operator->() const { return &record_; }

 private:
  template <typename... Extra>
  ZR::Status Call(Key key, Extra... extra) {
    if constexpr (Detail::HasTableGetter<Record>) {
      return (Host().*Record::kGetter)(key, &record_, extra...);
    } else {
      return Record::Get(key, &record_, extra...);
    }
  }

  ZR::Status GiveBack() noexcept {
    return std::exchange(held_, false) ? Call(ReleaseKey<Record>()) : ZR::Status::Ok;
  }

  void Take(HostRecord& other) noexcept {
    record_ = std::exchange(other.record_, Record());
    status_ = other.status_;
    held_ = std::exchange(other.held_, false);
  }

  Record record_ = Record();  // Parentheses, not braces: they zero the padding too.
  ZR::Status status_ = ZR::Status::Ok;
  bool held_ = false;
};

}  // namespace ZR
