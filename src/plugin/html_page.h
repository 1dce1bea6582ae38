#pragma once

#include <cstdint>
#include <string>

#include "base/logger.h"
#include "zr/store/file_system.h"

namespace ZR {

enum class PageResult : uint32_t {
  Written = 0,
  TemplateMissing = 1,
  PlaceholderMissing = 2,
  WriteFailed = 3,
  ReadFailed = 4,
};

struct PagePaths {
  Store::Path zrs;
  Store::Path pageTemplate;
  Store::Path page;
};

// Writes the template with its first placeholder replaced by the .zrs file in base64. The page is
// replaced only by a whole one: on any failure it holds what it held, or stays absent. Where an
// earlier page could not be kept as it was, `failure`, if given, tells why, for a person. The file
// system's exceptions pass through.
PageResult WriteHtmlPage(const PagePaths& paths, Store::FileSystem& fileSystem,
                         std::string* failure = nullptr);

// The same on the default file system, with the reason for a failure logged.
bool WriteHtmlOutput(const PagePaths& paths, Logger& logger);

// Appends the whole file in base64, with padding and without line breaks. False when any of it
// could not be read.
bool Base64EncodeFile(Store::FileSystem& fileSystem, const Store::Path& path, std::string& out);

}  // namespace ZR
