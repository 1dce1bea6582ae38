#include "base/text.h"

#include <algorithm>
#include <boost/nowide/utf/utf.hpp>
#include <clocale>
#include <cwchar>
#include <iterator>
#include <stdexcept>

namespace ZR {
namespace {

template <typename To, typename From>
std::basic_string<To> Transcode(std::basic_string_view<From> text) {
  namespace utf = boost::nowide::utf;
  std::basic_string<To> result;
  result.reserve(text.size());
  for (auto next = text.begin(); next != text.end();) {
    const auto start = next;
    const utf::code_point character = utf::utf_traits<From>::decode(next, text.end());
    if (character == utf::illegal || character == utf::incomplete) {
      next = start + 1;  // the decoder may have run into the next good character
    } else {
      utf::utf_traits<To>::encode(character, std::back_inserter(result));
    }
  }
  return result;
}

// The locale that a process starts in, which names no code page.
bool IsClassicLocale() {
  const char* const name = std::setlocale(LC_CTYPE, nullptr);
  return name != nullptr && (std::string_view(name) == "C" || std::string_view(name) == "POSIX");
}

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::wstring WidenUtf8(std::string_view text) { return Transcode<wchar_t>(text); }

std::string NarrowToUtf8(std::wstring_view text) { return Transcode<char>(text); }

size_t Utf16Length(std::string_view text) { return Transcode<char16_t>(text).size(); }

std::wstring ToWide(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::wstring result;
  std::mbstate_t state{};
  while (!text.empty()) {
    wchar_t character = 0;
    size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
    if (length > text.size()) {
      if (!IsClassicLocale()) throw std::range_error("bad conversion");
      // The C library's classic locale stops at ASCII; ours goes on to the last byte.
      character = static_cast<unsigned char>(text.front());
      length = 1;
      state = {};
    }
    result.push_back(character);
    text.remove_prefix(length);
  }
  return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, ToLowerAscii, ToLowerAscii);
}

}  // namespace ZR
