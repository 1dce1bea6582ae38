#pragma once

#include <cstdint>
#include <string>

namespace ZR::Store {

// The identifier of this process.
uint32_t ProcessId();

// The local time as "2026-01-05 07:08:09 ", with the trailing blank.
std::string LocalTimeStamp();

// A text such as "3F0A-91C2-77DE-0B48" that no other call, in any process, is likely to give.
std::string UniqueIdText();

// A text of the same form, drawn from the system's random source, that nobody can foresee: for a
// name that is made where others may make names too. Throws Exception when the source fails.
std::string RandomIdText();

}  // namespace ZR::Store
