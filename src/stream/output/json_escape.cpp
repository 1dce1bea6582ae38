/*
 * Escapes quotes, backslashes and control characters for JSON, byte by byte.
 */
#include "stream/output/json_escape.h"

#include <fmt/core.h>

namespace ZR::Store {

std::string EscapeJsonString(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char character : text) {
    switch (character) {
      case '\b': escaped += "\\b"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\f': escaped += "\\f"; break;
      case '\r': escaped += "\\r"; break;
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      default:
        if (const unsigned byte = static_cast<unsigned char>(character); byte < ' ') {
          escaped += fmt::format("\\u{:04x}", byte);
        } else {
          escaped += character;
        }
    }
  }
  return escaped;
}

}  // namespace ZR::Store
