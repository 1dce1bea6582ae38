#pragma once

#include <string>

#include "base/logger.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR {

// The folder in which a conversion builds its model. It is always one that this object created,
// never one that was there before, because it is removed with everything in it. Only the process's
// user may enter it.
class TemporaryFolder {
 public:
  // Creates it beside `output`, named after the time and the process, or, where another folder or
  // file has that name, from the system's random source. Throws when it can't.
  explicit TemporaryFolder(const Store::Path& output);
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Removes the folder, unless Remove() has dealt with it.
  ~TemporaryFolder();

  const Store::Path& GetPath() const { return path_; }

  // False for a folder that must stay because its path is too long.
  bool CanBeRemoved() const;

  // False, with the reason logged, for a folder that stays because its path is too long.
  bool Remove(Logger& logger);

 private:
  // Absolute, because another thread of the host may change the current directory meanwhile.
  Store::Path path_;
  std::string pathAsGiven_;  // relative if the output's is
  // Decided when the folder is made: once an output has taken its place, removing the folder must
  // not be able to fail for want of memory.
  bool tooLong_ = false;
  // Held from the moment it is made, so that its path reaches it wherever it is moved.
  Store::FolderHandle folder_;
};

}  // namespace ZR
