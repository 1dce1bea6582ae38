/*
 * Appends title and value pairs to a list; numbers and rich texts are first turned into plain
 * strings.
 */
#include "convert/pmi/pmi_text_list.h"

#include <fmt/core.h>

#include "base/text.h"
#include "convert/pmi/rich_text.h"

namespace ZR {

void AddPair(PmiTextList& list, std::string_view title, std::string_view value) {
  list.push_back({std::string(title), std::string(value)});
}

void AddPair(PmiTextList& list, std::string_view title, const char* value) {
  // Both branches become a string_view, so this calls the overload above, not itself.
  AddPair(list, title, value != nullptr ? value : kMissingText);
}

void AddNumberPair(PmiTextList& list, std::string_view title, double number) {
  // 0.5 gives "0.500000", while 0.0000001 comes out as "0.000000".
  AddPair(list, title, fmt::format("{:f}", number));
}

void AddTextPair(PmiTextList& list, std::string_view title, const char* value,
                 TextOptions options) {
  if (value == nullptr && options.skipMissing) return;

  std::wstring plain;
  // A null fails the conversion too, and the other branch then writes it as "NULL".
  if (options.rich && !Failed(RichTextToWide(value, plain))) {
    AddPair(list, title, NarrowToUtf8(plain));
  } else {
    AddPair(list, title, value);
  }
}

std::string ConcatText(std::string_view prefix, std::string_view suffix) {
  return std::string(prefix).append(suffix);
}

}  // namespace ZR
