#include "store/files/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "store/files/file_errors.h"
#include "store/files/folder_descriptor.h"
#include "store/files/held_folders.h"

namespace ZR::Store {
namespace {

// How often the removal of a folder that was made and refused is tried.
constexpr int kTakeAwayAttempts = 2;
// The mode that the file which asks the volume is given last, which its owner may read by.
constexpr mode_t kOwnersMode = 0600;

// Volumes whose kind often gives every file and folder the owner, group and mode of its mount,
// whatever is asked of it: FAT, exFAT, NTFS, shares without the Unix extensions, and FUSE, which
// serves most of them and tells none apart. Only a hint, where no descriptor is left to ask the
// volume with: a volume shows what it keeps by what it does, whatever its kind.
constexpr int64_t kNtfsMagic = 0x7366746e;
constexpr int64_t kOlderNtfsMagic = 0x5346544e;
constexpr std::array<int64_t, 8> kVolumesWithoutOwners = {
    MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, kNtfsMagic,      kOlderNtfsMagic,
    CIFS_SUPER_MAGIC,  SMB2_SUPER_MAGIC,  SMB_SUPER_MAGIC, FUSE_SUPER_MAGIC,
};

// Whether a volume of the type that fstatfs gives may give every file and folder the owner and mode
// of its mount.
bool IsWithoutOwners(int64_t type) {
  return std::find(kVolumesWithoutOwners.begin(), kVolumesWithoutOwners.end(), type) !=
         kVolumesWithoutOwners.end();
}

bool HasTheSameOwnerAndMode(const struct stat& one, const struct stat& other) {
  return one.st_uid == other.st_uid && one.st_gid == other.st_gid &&
         (one.st_mode & kModeBits) == (other.st_mode & kModeBits);
}

// Whether a refused change of mode says that the volume keeps no mode: it is not the user's to
// change there, or the volume has no modes to change.
bool RefusesModes(int error) {
  // ENOTSUP has the number of EOPNOTSUPP on Linux, which other systems need not give it.
  constexpr std::array kRefusals = {EPERM, EACCES, ENOSYS, EOPNOTSUPP, ENOTSUP};
  return std::find(kRefusals.begin(), kRefusals.end(), error) != kRefusals.end();
}

bool IsLostName(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

// Removes what has `name` in `parent` while the name still names `made`, with `remove`, which gives
// 0 where it removed it; a removal that fails is tried once more.
template <typename Remove>
void TakeAwayWhileNamed(int parent, const char* name, const struct stat& made, Remove remove) {
  for (int attempt = 0; attempt < kTakeAwayAttempts; ++attempt) {
    struct stat now {};
    if (fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsSameFile(now, {made.st_dev, made.st_ino}) || remove() == 0) {
      return;
    }
  }
}

// Removes the folder `name` of `at` that was made but could not be opened, where it may be the one
// that was made: the user's, or on a volume of a kind that may keep no owner, which can't be asked
// without a descriptor, one like its parent. As rmdir removes only an empty folder, what is ours
// loses nothing by it.
void RemoveWhatMayBeOurs(FolderSteps& steps, int at, const Path& parentPath, const char* name,
                         const Path& path) {
  struct stat there {};
  struct stat around {};
  int64_t type = 0;
  if (fstatat(at, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode) &&
      (there.st_uid == geteuid() ||
       (fstat(at, &around) == 0 && HasTheSameOwnerAndMode(there, around) &&
        steps.VolumeType(at, parentPath, type) == 0 && IsWithoutOwners(type)))) {
    steps.RemoveFolder(at, name, path);
  }
}

enum class Contents { Nothing, Something, Unknown };

// What `descriptor`, a folder open for reading, holds: nothing, as a folder that was just made, or
// something; Unknown, with errno, where it can't be read.
Contents ContentsOf(FolderSteps& steps, int descriptor, const Path& path) {
  alignas(dirent64) EntryBuffer buffer;
  for (ssize_t size;
       (size = steps.ReadEntries(descriptor, path, buffer.data(), buffer.size())) != 0;) {
    if (size < 0) return Contents::Unknown;
    for (const char* next = buffer.data(); next < buffer.data() + size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(next);
      next += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        return Contents::Something;
      }
    }
  }
  return Contents::Nothing;
}

// The file made to ask a volume what it keeps, beside the folder `madeName` at `madePath`, and the
// folder made beside it to ask how the volume makes folders, where it keeps owners and modes but
// the new folder came back open to others. Their names are drawn from the folder's, and had before
// the folder is made, so that running out of memory leaves no folder.
struct Probe {
  Probe(const std::string& madeName, const Path& madePath)
      : name(madeName + ".probe"),
        path(madePath.ParentPath() / Path(name)),
        folderName(madeName + ".probe-folder"),
        folderPath(madePath.ParentPath() / Path(folderName)) {}

  std::string name;
  Path path;
  std::string folderName;
  Path folderPath;
};

// What a volume does with what is made on it, as a file made for the question shows.
struct VolumeAnswer {
  // Whether it keeps the user as the owner, the mode that a file is made with, and each mode that
  // is given.
  bool keepsOwnersAndModes = false;
  // Whether the file, made as one that only its owner may write, came back so, or with less, where
  // the volume may keep the mode that a file is made with if not a change of it: there a folder
  // made as 0700 lets nobody else in either. A volume that gives every file one mode would not give
  // it one that its owner may not read by, as nobody could read its files then; one that gives
  // files a mode closed to others may still give its folders one that lets them in.
  bool keepsModesAsMade = false;
  // Whom it gives the file made.
  uid_t owner = 0;
  gid_t group = 0;
};

// The file that asks the volume, made in `parent` as one that only its owner may write, and taken
// away again while its name still names it, whatever has its name by then. It is closed first: FUSE
// and NFS keep a file that is removed while it is open under a hidden name of their own, beside the
// folder, until it is closed.
class ProbeFile {
 public:
  ProbeFile(FolderSteps& steps, int parent, const Probe& probe)
      : steps_(steps),
        parent_(parent),
        probe_(probe),
        file_(steps.MakeFile(parent, probe.name.c_str(), probe.path)),
        isMade_(file_.Get() >= 0 && fstat(file_.Get(), &made_) == 0) {}
  ProbeFile(const ProbeFile&) = delete;
  ProbeFile& operator=(const ProbeFile&) = delete;
  ~ProbeFile() {
    file_.Reset(-1);
    if (!isMade_) return;
    TakeAwayWhileNamed(parent_, probe_.name.c_str(), made_, [this] {
      return steps_.RemoveFile(parent_, probe_.name.c_str(), probe_.path);
    });
  }

  // False, with errno, where it could not be made and looked at.
  bool IsMade() const { return isMade_; }
  int Get() const { return file_.Get(); }
  const Path& GetPath() const { return probe_.path; }

 private:
  FolderSteps& steps_;
  int parent_;
  const Probe& probe_;
  Descriptor file_;
  struct stat made_ {};
  bool isMade_;
};

// Whom the volume gives the file that it just made, and whether it kept the mode that the file was
// made with, or less.
std::error_code SeeWhatItGave(FolderSteps& steps, const ProbeFile& file, VolumeAnswer& answer) {
  struct stat status {};
  if (steps.Inspect(file.Get(), file.GetPath(), status) != 0) return LastError();
  answer.owner = status.st_uid;
  answer.group = status.st_gid;
  answer.keepsModesAsMade = (status.st_mode & kModeBits & ~kProbesMode) == 0;
  return {};
}

// Whether the file, given `mode`, comes back as the user's with it. A refusal that says that the
// volume keeps no mode is an answer; any other failure leaves its reason in `error`.
bool KeepsMode(FolderSteps& steps, const ProbeFile& file, mode_t mode, std::error_code& error) {
  if (steps.SetMode(file.Get(), file.GetPath(), mode) != 0) {
    if (!RefusesModes(errno)) error = LastError();
    return false;
  }
  struct stat status {};
  if (steps.Inspect(file.Get(), file.GetPath(), status) != 0) {
    error = LastError();
    return false;
  }
  return status.st_uid == geteuid() && (status.st_mode & kModeBits) == mode;
}

// Asks the volume with `probe`, a file made in `parent` that only its owner may write: given no
// mode and then the owner's, it comes back as the user's with each on a volume that keeps owners
// and modes, where one that gives every file its mount's owner and mode shows that mode for all,
// and one that keeps only the mode that a file is made with shows that one, or refuses the change.
// The file is the one that was made, whatever has its name, and its name goes again while it still
// names it. The system's reason where the question can't be asked, so that nothing is taken for the
// volume's own, nor for somebody else's, on a guess.
std::error_code AskTheVolume(FolderSteps& steps, int parent, const Probe& probe,
                             VolumeAnswer& answer) {
  const ProbeFile file(steps, parent, probe);
  if (!file.IsMade()) return LastError();
  std::error_code error = SeeWhatItGave(steps, file, answer);
  answer.keepsOwnersAndModes =
      !error && KeepsMode(steps, file, 0, error) && KeepsMode(steps, file, kOwnersMode, error);
  return error;
}

// Makes the probe's folder in `parent`, whose path is `parentPath`, as the new folder was made, and
// gives in `status` what the volume made of it: on a volume that gives every folder a mode of its
// own, that mode. It goes again while its name still names it. The system's reason where it can't
// be made or looked at.
std::error_code AskHowItMakesFolders(FolderSteps& steps, int parent, const Path& parentPath,
                                     const Probe& probe, struct stat& status) {
  const char* const name = probe.folderName.c_str();
  if (steps.MakeFolder(parent, name, probe.folderPath) != 0) return LastError();
  const Descriptor folder(openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat made {};
  if (folder.Get() < 0 || fstat(folder.Get(), &made) != 0) {
    const std::error_code error = LastError();
    RemoveWhatMayBeOurs(steps, parent, parentPath, name, probe.folderPath);
    return error;
  }
  std::error_code error;
  if (steps.Inspect(folder.Get(), probe.folderPath, status) != 0) error = LastError();
  TakeAwayWhileNamed(parent, name, made,
                     [&] { return steps.RemoveFolder(parent, name, probe.folderPath); });
  return error;
}

// What mkdirat makes of 0700 under any umask or default access list: none of the bits of the group
// or of others, but for the set-group-id bit that a folder which gives its group to what is made in
// it gives as well, which lets the group in no more than before.
bool IsClosedToOthers(const struct stat& status) {
  return (status.st_mode & kModeBits & ~(kOwnerOnly | S_ISGID)) == 0;
}

bool IsPrivate(const struct stat& status) {
  return (status.st_mode & kModeBits & ~S_ISGID) == kOwnerOnly;
}

// The folder that CreateHeldPrivateFolder has made, from its name to the held folder, or to its
// refusal. What was made and is refused, or can't be judged, goes again while its name still names
// it, whoever the volume says owns it; a folder that was not made here was put at the name since,
// by somebody else or from another of the user's folders, and is left as it is.
class NewFolder {
 public:
  // `ownName` is a copy of `name`, had before the folder was made, as `path` and `probe` are, for
  // the held folder to keep.
  NewFolder(FolderSteps& steps, const OsFolder& parent, std::string name, std::string ownName,
            Path path, const Probe& probe, std::error_code& error)
      : steps_(steps),
        parent_(parent),
        at_(parent.Descriptor()),
        name_(std::move(name)),
        ownName_(std::move(ownName)),
        path_(std::move(path)),
        probe_(probe),
        error_(error) {}

  FolderHandle Take() {
    if (!Open() || !Inspect() || !CloseIfAsMade() || !JudgeByTheVolume()) return nullptr;
    return Hold();
  }

 private:
  // Only a folder of the user's that is closed to others is the user's to give its mode; a folder
  // of the user's with any other mode was not made here.
  bool IsAsMade(const struct stat& status) const {
    return status.st_uid == user_ && IsClosedToOthers(status);
  }

  // Opens the folder without following a link. A umask that takes the owner's right to read makes
  // a folder that can only be reached, until it has its mode.
  bool Open() {
    const int flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    folder_.Reset(openat(at_, name_.c_str(), O_RDONLY | flags));
    if (folder_.Get() < 0 && errno == EACCES)
      folder_.Reset(openat(at_, name_.c_str(), O_PATH | flags));
    if (folder_.Get() >= 0) {
      readable_ = (fcntl(folder_.Get(), F_GETFL) & O_PATH) == 0;
      return true;
    }
    error_ = LastError();
    if (IsLostName(error_.value())) {
      error_ = std::make_error_code(std::errc::file_exists);
      return false;
    }
    RemoveWhatMayBeOurs(steps_, at_, parent_.GetPath(), name_.c_str(),
                        path_);  // out of descriptors
    return false;
  }

  // What the folder and the one that it was made in are. Something mounted at the name since is
  // not the folder that was made.
  bool Inspect() {
    inspected_ = steps_.Inspect(folder_.Get(), path_, status_) == 0;
    if (!inspected_ || steps_.Inspect(at_, parent_.GetPath(), parentStatus_) != 0) {
      return TakeAway(LastError());
    }
    if (status_.st_dev != parentStatus_.st_dev) return Refuse(std::errc::file_exists);
    return true;
  }

  // Gives the folder 0700 through its descriptor, or 02700 where it passes its group on, and keeps
  // the mode that it had. The system's reason where the change is refused.
  std::error_code CloseToOthers() {
    if (steps_.SetMode(folder_.Get(), path_, kOwnerOnly | (status_.st_mode & S_ISGID)) != 0) {
      return LastError();
    }
    madeMode_ = status_.st_mode & kModeBits;
    return {};
  }

  // Gives the folder that came back as made, but with less than the owner's rights, 0700 through
  // its descriptor, once it is seen to be empty where it can be read. A change that the system
  // refuses is kept as the reason, should the volume not account for it.
  bool CloseIfAsMade() {
    if (!IsAsMade(status_) || IsPrivate(status_)) return true;
    if (readable_ && !IsEmpty()) return false;
    if (const std::error_code refused = CloseToOthers()) {
      modeError_ = refused;
      return true;
    }
    if (steps_.Inspect(folder_.Get(), path_, status_) != 0) return TakeAway(LastError());
    return true;
  }

  // A folder that is not the user's and 0700 by now is judged by what the volume does, whatever its
  // kind. One that keeps owners and modes would have given what was made the user and 0700. One
  // that keeps neither gives every folder its own owner and mode: there the folder with the owner
  // and group that it gives what the user makes is as private as can be had, and whoever has them
  // owns all that the conversion makes there anyway. Where the volume keeps the mode that a folder
  // is made with, even if no change of it, one that lets others in was not made here.
  bool JudgeByTheVolume() {
    if (IsAsMade(status_) && IsPrivate(status_)) return true;
    VolumeAnswer volume;
    std::error_code unanswered = AskTheVolume(steps_, at_, probe_, volume);
    if (!unanswered && MayHaveTheVolumesOwnMode(volume)) {
      struct stat probeFolder {};
      unanswered = AskHowItMakesFolders(steps_, at_, parent_.GetPath(), probe_, probeFolder);
      if (!unanswered && HasTheSameOwnerAndMode(status_, probeFolder)) {
        return CloseTheVolumesOpenFolder();
      }
    }
    const std::error_code reason = unanswered ? unanswered : WhyRefused(volume);
    if (!reason) return true;
    // What was made here goes again, as may what has the look of the folder around it on a volume
    // that could not tell.
    if (IsAsMade(status_) || (unanswered && HasTheSameOwnerAndMode(status_, parentStatus_))) {
      return TakeAway(reason);
    }
    error_ = reason;
    return false;
  }

  // Whether the folder, the user's but open to others on a volume that keeps owners and modes, may
  // have come back with a mode that the volume gives every folder made on it, whatever is asked. On
  // a local disk a folder made for 0700 never comes back open: one there was put at the name since.
  // So it is taken for the volume's own only where a folder made beside it as it was comes back
  // with the same owner, group and mode.
  bool MayHaveTheVolumesOwnMode(const VolumeAnswer& volume) const {
    return volume.keepsOwnersAndModes && status_.st_uid == user_ && !IsClosedToOthers(status_);
  }

  // Gives the folder that came back with the volume's own open mode 0700 through its descriptor,
  // once it is seen to be empty where it can be read, and looks at it again. A folder that holds
  // anything keeps its mode. It was made here: where it is refused, it goes again.
  bool CloseTheVolumesOpenFolder() {
    if (readable_ && !IsEmpty()) return false;
    if (const std::error_code refused = CloseToOthers()) return TakeAway(refused);
    if (steps_.Inspect(folder_.Get(), path_, status_) != 0) return TakeAway(LastError());
    if (!IsAsMade(status_) || !IsPrivate(status_)) return TakeAway(PrivateFolderError::NotPrivate);
    return true;
  }

  // Why the volume's answer refuses the folder, or nothing. One with the owner that the volume
  // gives what the user makes, the user where owners are kept, is refused for whom it lets in, not
  // for whose it is.
  std::error_code WhyRefused(const VolumeAnswer& volume) const {
    const bool judgedAsOnADisk =
        volume.keepsOwnersAndModes || (volume.keepsModesAsMade && !IsClosedToOthers(status_));
    if (judgedAsOnADisk) {
      if (modeError_) return modeError_;
      return status_.st_uid == volume.owner ? PrivateFolderError::NotPrivate
                                            : PrivateFolderError::NotTheUsers;
    }
    if (status_.st_uid != volume.owner || status_.st_gid != volume.group) {
      return PrivateFolderError::NotTheUsers;
    }
    return {};
  }

  // The held folder, once it is seen to be empty. One that could only be reached can be read now,
  // as the removal reads it.
  FolderHandle Hold() {
    try {
      if (!readable_) {
        Descriptor opened(openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (opened.Get() < 0) {
          TakeAway(LastError());
          return nullptr;
        }
        folder_.Reset(opened.Release());
      }
      if (!IsEmpty()) {
        // One that could not be read before it had its mode, and holds something, gets its own
        // back.
        if (error_ == std::errc::file_exists && madeMode_) {
          steps_.SetMode(folder_.Get(), path_, *madeMode_);
        }
        return nullptr;
      }
      return std::make_unique<OsFolder>(std::move(path_), status_, Share(folder_),
                                        FolderKind::Private, parent_.Shared(), std::move(ownName_));
    } catch (...) {
      TakeAway(PrivateFolderError::NotPrivate);
      throw;
    }
  }

  // A folder that holds anything is not the one that was just made: somebody else's, or the user's
  // own, put at the name since. Neither is the call's to use, to change, nor to take away.
  bool IsEmpty() {
    switch (ContentsOf(steps_, folder_.Get(), path_)) {
      case Contents::Nothing: return true;
      case Contents::Something: Refuse(std::errc::file_exists); break;
      case Contents::Unknown: TakeAway(LastError()); break;
    }
    return false;
  }

  bool Refuse(std::error_code why) {
    error_ = why;
    return false;
  }
  bool Refuse(std::errc why) { return Refuse(std::make_error_code(why)); }

  // Refuses the folder, and takes it away while its name still names it.
  bool TakeAway(std::error_code why) {
    struct stat made = status_;
    if (inspected_ || fstat(folder_.Get(), &made) == 0) {
      TakeAwayWhileNamed(at_, name_.c_str(), made,
                         [this] { return steps_.RemoveFolder(at_, name_.c_str(), path_); });
    }
    return Refuse(why);
  }

  FolderSteps& steps_;
  const OsFolder& parent_;
  const int at_;
  const uid_t user_ = geteuid();
  const std::string name_;
  std::string ownName_;
  Path path_;
  const Probe& probe_;
  std::error_code& error_;

  Descriptor folder_;
  bool readable_ = false;
  struct stat status_ {};
  bool inspected_ = false;
  struct stat parentStatus_ {};
  // Why the mode could not be given, where the system said.
  std::error_code modeError_;
  // The mode that the folder had, where it was given another.
  std::optional<mode_t> madeMode_;
};

}  // namespace

FolderHandle CreateHeldPrivateFolder(const Folder& parent, const Path& name, FolderSteps& steps,
                                     std::error_code& error) {
  error.clear();
  const auto* const held = dynamic_cast<const OsFolder*>(&parent);
  std::string text = name.ToUtf8();
  if (held == nullptr || text.empty() || text == "." || text == ".." ||
      text.find('/') != std::string::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  // Had before the folder is made, so that running out of memory leaves none.
  Path path = parent.GetPath() / name;
  std::string ownName = text;
  const Probe probe(text, path);
  if (mkdirat(held->Descriptor(), text.c_str(), kOwnerOnly) != 0) {
    error = LastError();
    return nullptr;
  }
  NewFolder folder(steps, *held, std::move(text), std::move(ownName), std::move(path), probe,
                   error);
  return folder.Take();
}

}  // namespace ZR::Store
