#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace ZR::Store {

// A set of 32-bit keys. A model hands its keys out one after another, so they are kept as bits, in
// words of 64 neighbours: a million instances take under a megabyte, and a stray key costs no more
// than in any hash set.
class KeySet {
 public:
  // True when the key is new.
  bool Insert(uint32_t key) {
    uint64_t& word = words_[key / kKeysPerWord];
    const bool isNew = (word & Bit(key)) == 0;
    word |= Bit(key);
    size_ += isNew;
    return isNew;
  }

  bool Contains(uint32_t key) const {
    const auto word = words_.find(key / kKeysPerWord);
    return word != words_.end() && (word->second & Bit(key)) != 0;
  }

  size_t Size() const { return size_; }

 private:
  static constexpr uint32_t kKeysPerWord = 64;

  static uint64_t Bit(uint32_t key) { return uint64_t{1} << (key % kKeysPerWord); }

  std::unordered_map<uint32_t, uint64_t> words_;
  size_t size_ = 0;
};

}  // namespace ZR::Store
