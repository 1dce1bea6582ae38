#pragma once

#include <string>

#include "base/logger.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR {

// The folder in which a conversion builds its model. It is always one that this object created,
// never one that was there before, because it is removed with everything in it. Only the process's
// user may enter it.
//
// It and the output's folder are held from the start: whoever renames either of them, or puts
// another folder under its name, every path below GetPath() still reaches the folder that was made,
// and the removal takes away only what is in it.
class TemporaryFolder {
 public:
  // Holds the folder of `output`, and creates this one in it, named after the time and the process,
  // or, where another folder or file has that name, from the system's random source. A relative
  // output lies in the current directory itself, whatever its name is by then. Throws "Unable to
  // open file: " with the output's path where its folder can't be reached or a link on the way to
  // it is refused, and "Could not create: " where no name can be had, or where the folder that was
  // made is refused, which is logged with the reason.
  TemporaryFolder(Store::FileSystem& fileSystem, const Store::Path& output, Logger& logger);
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Removes the folder, unless Remove() has dealt with it.
  ~TemporaryFolder();

  const Store::Path& GetPath() const { return path_; }
  // The output's path, absolute, in the folder that is held: the path by which the output is
  // reached and named from here on.
  const Store::Path& OutputPath() const { return outputPath_; }

  // False for a folder that must stay because its path is too long.
  bool CanBeRemoved() const;

  // False, with the reason logged, for a folder that stays because its path is too long.
  bool Remove(Logger& logger);

 private:
  Store::FileSystem& fileSystem_;
  // The output's folder, and this one in it. This one is let go of first.
  Store::FolderHandle outputFolder_;
  Store::FolderHandle folder_;
  Store::Path outputPath_;
  // Absolute, because another thread of the host may change the current directory meanwhile.
  Store::Path path_;
  std::string pathAsGiven_;  // relative if the output's is
  // Decided when the folder is made: once an output has taken its place, removing the folder must
  // not be able to fail for want of memory.
  bool tooLong_ = false;
};

}  // namespace ZR
