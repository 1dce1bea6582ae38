#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "zr/store/path.h"

namespace ZR::Store {

// What the file that asks a volume what it keeps is made with: that its owner may write it, as it
// is opened to be, and nobody may read it.
inline constexpr mode_t kProbesMode = S_IWUSR;

// The steps of holding a folder whose outcome depends on the current directory or on the volume,
// behind one interface, so that a test can count them, fail them, or answer for a volume that it
// does not have. `path` names the folder that a step is about, for the test; the system's steps
// use only the descriptors. Each returns what its system call returns, with errno set.
class FolderSteps {
 public:
  // The operating system's.
  static FolderSteps& System();

  virtual ~FolderSteps() = default;

  // The current directory itself, open with O_PATH.
  virtual int OpenCurrentDirectory(const Path& path);
  // What a new folder, or the held folder that it was made in, is.
  virtual int Inspect(int descriptor, const Path& path, struct stat& status);
  // Gives a new folder its mode, through its descriptor, which may be one opened with O_PATH.
  virtual int SetMode(int descriptor, const Path& path, mode_t mode);
  // The type of the volume that holds the folder, as statfs gives it.
  virtual int VolumeType(int descriptor, const Path& path, int64_t& type);
  // Reads the next entries of a new folder, open for reading, as getdents64 does.
  virtual ssize_t ReadEntries(int descriptor, const Path& path, char* buffer, size_t size);
  // Removes the empty folder `name` of `parent`.
  virtual int RemoveFolder(int parent, const char* name, const Path& path);
  // Makes the new folder `name` in `parent`, asking for a mode that only its owner may enter by.
  virtual int MakeFolder(int parent, const char* name, const Path& path);
  // Makes the new file `name` in `parent`, which only its owner may write, and opens it for
  // writing; and removes it.
  virtual int MakeFile(int parent, const char* name, const Path& path);
  virtual int RemoveFile(int parent, const char* name, const Path& path);
};

}  // namespace ZR::Store
