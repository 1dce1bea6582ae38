#pragma once

#include <system_error>

#include "store/files/folder_steps.h"
#include "zr/store/file_system.h"

// The private folder that a held folder makes in itself, and the question that it asks the volume
// where the folder does not come back as the user's and closed to others.

namespace ZR::Store {

// The private folder that CreatePrivateFolder makes, or null with the reason in `error`.
FolderHandle CreateHeldPrivateFolder(const Folder& parent, const Path& name, FolderSteps& steps,
                                     std::error_code& error);

}  // namespace ZR::Store
