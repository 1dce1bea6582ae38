#pragma once

#include <tsl/ordered_map.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "zr/store/keys.h"

namespace ZR::Store {

// A hash table that is walked in insertion order. A value keeps its address while others are added.
//
//   for (auto [key, value] : table) ...  // `value` is a reference
template <typename K, typename Value, typename Hash = IdHash>
class OrderedTable {
  using Map = tsl::ordered_map<K, Value, Hash>;

  template <typename Position, typename Reference>
  struct Iterator {
    Position position;

    std::pair<K, Reference> operator*() { return {position.key(), position.value()}; }
    void operator++() { ++position; }
    bool operator==(const Iterator& other) const { return position == other.position; }
  };

 public:
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }

  Iterator<typename Map::iterator, Value&> begin() { return {map_.begin()}; }
  Iterator<typename Map::iterator, Value&> end() { return {map_.end()}; }
  Iterator<typename Map::const_iterator, const Value&> begin() const { return {map_.begin()}; }
  Iterator<typename Map::const_iterator, const Value&> end() const { return {map_.end()}; }

  bool Contains(const K& key) const { return map_.contains(key); }

  // Null for a key that is not there.
  Value* Find(const K& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
  const Value* Find(const K& key) const {
    // Keys from a counter stand in rising order without gaps, which saves the look at a bucket.
    if constexpr (requires { key.id; }) {
      const size_t position = empty() ? 0 : key.id - map_.front().first.id;
      if (position < size() && map_.nth(position)->first == key) return &map_.nth(position)->second;
    }
    const auto found = map_.find(key);
    return found != map_.end() ? &found->second : nullptr;
  }

  // Returns the value that is now under the key: a key that is there already keeps its first one.
  Value& Insert(const K& key, Value value) {
    return map_.try_emplace(key, std::move(value)).first.value();
  }

  // Makes room for `count` further values.
  void ReserveMore(size_t count) {
    const auto capacity = static_cast<float>(map_.bucket_count()) * map_.max_load_factor();
    if (static_cast<float>(size() + count) > capacity) map_.reserve(size() + count);
  }

  void Clear() { map_.clear(); }

 private:
  Map map_;
};

[[noreturn]] void ThrowOutOfKeys();

// The entities of one kind, with the counter that their keys come from.
template <typename K, typename Value, uint32_t kFirstId>
class KeyTable : public OrderedTable<K, Value> {
 public:
  // The key that the next Add will give.
  K NextKey() const {
    if (nextId_ >= UINT32_MAX) ThrowOutOfKeys();
    return K{static_cast<uint32_t>(nextId_)};
  }

  K Add(Value value) {
    const K key = NextKey();
    Load(key, std::move(value));
    return key;
  }

  // Like Insert, and the counter moves past the key.
  Value& Load(K key, Value value) {
    Value& stored = this->Insert(key, std::move(value));
    CountPast(key);
    return stored;
  }

  void CountPast(K key) { nextId_ = std::max(nextId_, uint64_t{key.id} + 1); }

 private:
  uint64_t nextId_ = kFirstId;
};

}  // namespace ZR::Store
