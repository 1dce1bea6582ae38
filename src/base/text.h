#pragma once

#include <string>
#include <string_view>

namespace ZR {

// Between UTF-8 and wide text. What is not valid is dropped, so neither fails on bad text.
std::wstring WidenUtf8(std::string_view text);
std::string NarrowToUtf8(std::wstring_view text);

// The length that UTF-8 text has in UTF-16 units.
size_t Utf16Length(std::string_view text);

// Widens the text before the first zero byte by the process's current locale. Under the classic
// locale each byte becomes one character of the same value: UTF-8 is not decoded, so this is not
// for paths. Throws std::range_error "bad conversion" for text that the locale rejects.
std::wstring ToWide(std::string_view text);

// Compares without regard to ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace ZR
