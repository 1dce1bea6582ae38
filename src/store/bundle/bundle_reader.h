#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/bundle/bundle_format.h"
#include "zr/base/message_sink.h"
#include "zr/store/file.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

// Readers of .zrz bundles. They trust no name and no length in a bundle. A failure goes to `sink`
// (which may be null) and is thrown as an Exception.

namespace ZR::Store {

// Where the bytes of one packed file lie in an indexed bundle.
struct BundleEntry {
  std::string name;
  uint64_t size = 0;
  uint64_t offset = 0;
};

// Opens the bundle at the normalised `path` for reading.
FileHandle OpenBundle(const Path& path, FileSystem& fileSystem, MessageSink* sink);

// The layout of an open bundle, from its first eight bytes.
BundleLayout ReadBundleHeader(File& bundle, MessageSink* sink);

// The layout of the bundle at `path`.
BundleLayout CheckBundle(const Path& path, FileSystem& fileSystem, MessageSink* sink);

// The entries of an open bundle of the indexed layout. Each lies inside the file.
std::vector<BundleEntry> ReadBundleEntries(File& bundle, MessageSink* sink);

// Unpacks a bundle of either layout into `outputDirectory`, which must not exist. The directory
// appears only once it is complete, so half a model is never mistaken for a whole one.
void ExtractBundle(const Path& outputDirectory, const Path& bundle, FileSystem& fileSystem,
                   MessageSink* sink);

}  // namespace ZR::Store
