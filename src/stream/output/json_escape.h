#pragma once

#include <string>
#include <string_view>

namespace ZR::Store {

// The text as it would stand between the quotes of a JSON string. UTF-8 passes unchanged.
std::string EscapeJsonString(std::string_view text);

}  // namespace ZR::Store
