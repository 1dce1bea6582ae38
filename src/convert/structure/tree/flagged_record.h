#pragma once

#include <cstdint>
#include <ranges>
#include <string_view>

#include "base/byte_writer.h"

namespace ZR {

// Appends a record whose leading flags announce its optional fields. The flags in the buffer are
// kept up to date, so a record needs no closing step.
template <typename Flags>
class FlaggedRecord {
 public:
  explicit FlaggedRecord(ByteWriter& out, Flags always = 0)
      : out_(out), start_(out.Size()), flags_(always) {
    out_.Append(flags_);
  }

  size_t Start() const { return start_; }

  // Sets the flag if the field is present, and says whether it is.
  bool Announce(Flags flag, bool present = true) {
    if (present) out_.Overwrite(start_, flags_ |= flag);
    return present;
  }

  template <Storable T>
  void Value(Flags flag, const T& value) {
    Announce(flag);
    out_.Append(value);
  }

  // The others leave out what is empty. Lists are stored with their count before them.

  void Text(Flags flag, std::string_view text) {
    if (Announce(flag, !text.empty())) out_.AppendTerminated(text);
  }

  template <std::ranges::sized_range Range, typename WriteOne>
  void List(Flags flag, const Range& elements, WriteOne writeOne) {
    if (!Announce(flag, !elements.empty())) return;
    out_.Append(static_cast<uint32_t>(elements.size()));
    for (const auto& element : elements) writeOne(element);
  }

  template <StorableRange Range>
  void List(Flags flag, const Range& elements) {
    List(flag, elements, [this](const auto& element) { out_.Append(element); });
  }

 private:
  ByteWriter& out_;
  size_t start_;
  Flags flags_;
};

}  // namespace ZR
