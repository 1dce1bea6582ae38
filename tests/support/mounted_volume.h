#pragma once

// A real volume mounted through FUSE. Most keep no owner or mode of their own, as a USB stick or a
// shared drive: every file on one has the owner and the mode that it was mounted with, whatever
// made the file asks for. An ext4 volume served through FUSE keeps both, as a local disk does,
// though the system tells it from the others by nothing but what it does.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace ZR::Testing {

enum class VolumeKind { ExFat, Ntfs, Ext4 };

inline void PrintTo(VolumeKind kind, std::ostream* out) {
  *out << (kind == VolumeKind::ExFat ? "ExFat" : kind == VolumeKind::Ntfs ? "Ntfs" : "Ext4");
}

// A new volume in an image file of a temporary folder, mounted through FUSE (exFAT on a loop
// device) until this is destroyed, however the test ends.
class MountedVolume {
 public:
  // `options` go to the mount as they are, as "uid=1000,gid=1000,umask=000"; empty for the
  // defaults. An ext4 volume is always mounted for every user, with its owners and modes enforced
  // as the kernel enforces them on a local disk. Null where this machine can't mount one, with the
  // reason in `whyNot`.
  static std::unique_ptr<MountedVolume> Mount(VolumeKind kind, const std::string& options,
                                              std::string& whyNot);
  MountedVolume(const MountedVolume&) = delete;
  MountedVolume& operator=(const MountedVolume&) = delete;
  // Unmounts it and detaches its loop device.
  ~MountedVolume();

  const std::string& Root() const { return root_; }
  std::string operator/(std::string_view name) const { return root_ + '/' + std::string(name); }
  // The names at the top of the volume, sorted.
  std::vector<std::string> Names() const { return place_.Names(kMountPoint); }
  // Removes everything on it.
  void Clear() const;

 private:
  static constexpr std::string_view kMountPoint = "volume";

  MountedVolume() = default;

  const TempFolder place_;  // with the image and the mount point
  const std::string root_ = place_ / kMountPoint;
  // Once each step has been taken, the programs that take it back.
  std::string unmount_;
  std::string detach_;
  std::string loopDevice_;  // for exFAT, which needs a block device
};

}  // namespace ZR::Testing
