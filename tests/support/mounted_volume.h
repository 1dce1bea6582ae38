#pragma once

// A real volume mounted through FUSE. Most keep no owner or mode of their own, as a USB stick or a
// shared drive: every file on one has the owner and the mode that it was mounted with, whatever
// made the file asks for. An ext4 volume served through FUSE keeps both, as a local disk does,
// though the system tells it from the others by nothing but what it does. Others show a folder of
// the local disk: through sshfs, as a remote folder is, and through bindfs, which can be made to
// behave as a network share or a virtual machine's drive.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace ZR::Testing {

// Fat is FAT through fusefat, which implements no change of mode at all. Sshfs is served by a
// local sftp-server, with no daemon or network between. Bindfs shows a folder with its options.
enum class VolumeKind { ExFat, Ntfs, Ext4, Fat, Sshfs, Bindfs };

inline void PrintTo(VolumeKind kind, std::ostream* out) {
  constexpr const char* kNames[] = {"ExFat", "Ntfs", "Ext4", "Fat", "Sshfs", "Bindfs"};
  *out << kNames[static_cast<int>(kind)];
}

// A new volume in an image file of a temporary folder (exFAT on a loop device), or a new folder of
// one that a volume shows, mounted through FUSE until this is destroyed, however the test ends.
class MountedVolume {
 public:
  // `options` go to the mount as they are, after "-o": "uid=1000,gid=1000,umask=000", "idmap=user"
  // or "chmod-ignore"; empty for the defaults. An ext4 volume is always mounted for every user,
  // with its owners and modes enforced as the kernel enforces them on a local disk; a FAT one is
  // mounted to be written. The folder that sshfs or bindfs shows belongs to `server`. For sshfs
  // that is also the user whom the sftp-server runs as, who needs an account, and only it may write
  // in the folder; bindfs makes each file as the user who asks, and any user may write in it. Null
  // where this machine can't mount one, with the reason in `whyNot`.
  static std::unique_ptr<MountedVolume> Mount(VolumeKind kind, const std::string& options,
                                              std::string& whyNot, uint32_t server = 0);
  MountedVolume(const MountedVolume&) = delete;
  MountedVolume& operator=(const MountedVolume&) = delete;
  // Unmounts it and detaches its loop device.
  ~MountedVolume();

  const std::string& Root() const { return root_; }
  std::string operator/(std::string_view name) const { return root_ + '/' + std::string(name); }
  // The folder of the local disk that sshfs or bindfs shows; empty for a volume in an image.
  const std::string& Served() const { return served_; }
  // The names at the top of the volume, sorted, as the volume itself holds them: a mount may serve
  // a listing from its cache, as sshfs does for a while, so they are read from the folder that is
  // shown, or from the image mounted again, which also shows what reached it.
  std::vector<std::string> Names();
  // Removes everything on it, through the mount, so that the mount's caches see it go.
  void Clear();

 private:
  static constexpr std::string_view kMountPoint = "volume";

  MountedVolume() = default;
  // Unmounts a volume in an image and mounts it again, with nothing in the caches of the mount.
  void MountAgain();
  // Runs the program `command[0]` with the rest as its arguments; false with the reason in
  // `whyNot` where it fails, and what it wrote in `output` either way.
  bool Run(const std::vector<std::string>& command, std::string& output, std::string& whyNot);

  const TempFolder place_;  // with the image or the folder shown, and the mount point
  const std::string root_ = place_ / kMountPoint;
  std::string served_;
  std::vector<std::string> mount_;  // the command that mounts it, to mount it again
  // Once each step has been taken, the programs that take it back.
  std::string unmount_;
  std::string detach_;
  std::string loopDevice_;  // for exFAT, which needs a block device
};

// The places where a folder that another user swapped in must be refused, as the volume keeps
// owners there: a folder of the local disk, an ext4 volume through FUSE, and folders that bindfs
// shows as they are but for a change of mode, which it ignores or refuses. Those that can't be
// mounted here are left out, with the reason in `WhyNot()`.
class VolumesThatKeepOwners {
 public:
  struct Place {
    std::string name;
    std::string root;  // as a conversion reaches it
    // Where a test makes what it puts there beforehand, and looks at it afterwards: through bindfs
    // no mode can be set, and what the folder shown holds is what is there.
    std::string setUp;
  };

  // `local` is the folder of the local disk.
  explicit VolumesThatKeepOwners(const std::string& local);

  const std::vector<Place>& Places() const { return places_; }
  const std::string& WhyNot() const { return whyNot_; }

 private:
  std::vector<std::unique_ptr<MountedVolume>> mounted_;
  std::vector<Place> places_;
  std::string whyNot_;
};

}  // namespace ZR::Testing
