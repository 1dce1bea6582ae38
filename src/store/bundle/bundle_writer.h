#pragma once

#include <set>
#include <string>

#include "store/bundle/bundle_format.h"
#include "zr/base/message_sink.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

// Packs those regular files of `directory` that `fileNames` lists into the bundle `output`. Nobody
// may have them open for writing. After a digest write that was cut short, the previous digest is
// packed in the place of the unfinished one.
//
// The bundle takes the place of what was at `output` only once it is whole. A failure goes to
// `sink` (which may be null) and is thrown as an Exception; it leaves `output` as it was, and no
// partial bundle behind.
void CreateBundle(const Path& output, const std::set<std::string>& fileNames, const Path& directory,
                  BundleLayout layout, FileSystem& fileSystem, MessageSink* sink);

}  // namespace ZR::Store
