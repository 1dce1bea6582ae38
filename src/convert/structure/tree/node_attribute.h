#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_writer.h"
#include "convert/structure/tree/units.h"

namespace ZR {

enum class ValueKind : uint8_t {
  Unknown = 0,
  Integer = 1,
  Real = 2,
  Time = 3,  // an integer too
  Text = 4,
  Filler = 5,  // stands for the attributes of a face or an edge that has none
};

// One attribute of a node, a face or an edge. It borrows its texts and units.
struct NodeAttribute {
  std::string_view title{};
  std::string_view entryTitle{};
  ValueKind kind = ValueKind::Text;
  std::string_view value{};
  std::span<const UnitFactor> units{};
};

// Attributes in the order of their arrival. They are kept in their stored form: a building model
// has millions, and nothing looks at one again before it is written.
class AttributeList {
 public:
  // Readers keep the number of unit factors in one byte; any beyond it are dropped.
  static constexpr size_t kMaxUnitFactors = 255;

  void Add(const NodeAttribute& attribute);

  bool Empty() const { return count_ == 0; }
  uint32_t Count() const { return count_; }
  ByteSpan Records() const { return records_.View(); }

 private:
  ByteWriter records_;
  uint32_t count_ = 0;
};

}  // namespace ZR
