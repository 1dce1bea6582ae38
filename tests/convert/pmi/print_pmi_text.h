/*
 * Lets GoogleTest print a PmiText in a failure message as its title and bracketed value.
 */
#pragma once

#include <ostream>

#include "convert/pmi/pmi_text_list.h"

namespace ZR {

inline void PrintTo(const PmiText& text, std::ostream* out) {
  *out << '\n' << text.title << " = [" << text.value << ']';
}

}  // namespace ZR
