#pragma once

#include <string>

#include "host/status.h"

namespace ZR {

// Has the host take a rich text apart, and joins the pieces as plain text. A symbol becomes its
// name, set off by blanks. Fails, with `out` empty, for a text that is null or that the host
// refuses.
Status RichTextToWide(const char* richText, std::wstring& out);

}  // namespace ZR
