#pragma once

#include <memory>
#include <string_view>

#include "zr/store/file.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

// Reading the files of an indexed bundle in place.

namespace ZR::Store {

// The entries of one bundle, and the single descriptor through which all of them are read. That is
// opened by the first read and closed with the last open entry.
class BundleIndex;

// Null when `bundle` can't be read or is not of the indexed layout.
std::shared_ptr<BundleIndex> ReadBundleIndex(const Path& bundle, FileSystem& fileSystem);

// A closed, read-only window onto the first entry called `name`. It fails to open when there is no
// such entry, or no index.
FileHandle NewBundleEntryFile(std::shared_ptr<BundleIndex> index, std::string_view name);

}  // namespace ZR::Store
