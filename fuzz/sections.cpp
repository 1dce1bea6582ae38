/*
 * Joins sections with a marker after each, and cuts an input at those markers again.
 */
#include "fuzz/sections.h"

#include <algorithm>
#include <string_view>

#include "base/byte_writer.h"

namespace ZR::Fuzz {
namespace {

constexpr std::string_view kMarker = "\n--8<--\n";

}  // namespace

Bytes JoinSections(const std::vector<ByteSpan>& sections) {
  ByteWriter input;
  for (const ByteSpan section : sections) {
    input.AppendBytes(section);
    input.AppendArray(kMarker);
  }
  return input.Take();
}

ByteSpan Sections::Next() {
  const std::string_view text = ByteReader(rest_).ReadText(rest_.size());
  // Without a marker, find gives npos, and the minimum makes the whole rest the section. Later
  // calls then return empty ones.
  const ByteSpan section = rest_.first(std::min(text.find(kMarker), text.size()));
  rest_ = rest_.subspan(std::min(section.size() + kMarker.size(), rest_.size()));
  return section;
}

}  // namespace ZR::Fuzz
