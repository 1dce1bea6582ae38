#include "store/files/held_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/files/os_file.h"
#include "store/files/shared_folders.h"
#include "store/files/uninterrupted.h"

namespace ZR::Store {
namespace {

// The held folders of the process, in the order in which they were opened.
class HeldFolderTable {
 public:
  static HeldFolderTable& Instance();

  void Add(const OsFolder* folder) {
    const std::unique_lock lock(mutex_);
    folders_.push_back(folder);
  }

  void Remove(const OsFolder* folder) {
    const std::unique_lock lock(mutex_);
    folders_.erase(std::find(folders_.begin(), folders_.end(), folder));
    // A table that holds no folder holds no memory either: the table outlives its plug-in, which a
    // host may unload between conversions.
    if (folders_.empty()) std::vector<const OsFolder*>().swap(folders_);
  }

  bool IsEmpty() const {
    const std::shared_lock lock(mutex_);
    return folders_.empty();
  }

  // Calls `read` with the folders, while none can come or go.
  template <typename Reader>
  void Read(Reader read) const {
    const std::shared_lock lock(mutex_);
    read(folders_);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::vector<const OsFolder*> folders_;
};

// Never destroyed, so that a folder which a static object holds may still let go of its entry at
// exit; and made without allocating, as a removal may be the first to look.
union ImmortalTable {
  ImmortalTable() : table() {}
  ~ImmortalTable() {}

  HeldFolderTable table;
};

HeldFolderTable& HeldFolderTable::Instance() {
  static ImmortalTable immortal;
  return immortal.table;
}

// The number of links that a walk follows before it gives up, as the system does.
constexpr size_t kMaxLinks = 40;
// How deep RemoveAll goes below the folder that it empties.
constexpr int kMaxRemovalDepth = 256;
constexpr mode_t kOwnerOnly = 0700;
// Room for "/proc/self/fd/" and any descriptor's number.
constexpr size_t kDescriptorNameSize = 32;
constexpr mode_t kModeBits = 07777;
// What the file that asks a volume what it keeps is made with: that its owner may write it, as it
// is opened to be, and nobody may read it.
constexpr mode_t kProbesMode = S_IWUSR;
// How often the removal of a folder that was made and refused is tried.
constexpr int kTakeAwayAttempts = 2;

std::error_code LastError() { return {errno, std::generic_category()}; }

int Fail(int error) {
  errno = error;
  return -1;
}

void CloseIfOpen(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

bool IsSeparator(char c) { return c == '/'; }

// Whether the elements of `key` begin those of `path`, both absolute texts: the rest of `path`,
// from its next element on, or null.
const char* RestAfter(const std::string& key, const char* path) {
  const char* k = key.c_str();
  const char* p = path;
  if (!IsSeparator(*k) || !IsSeparator(*p)) return nullptr;
  for (;;) {
    while (IsSeparator(*k)) ++k;
    while (IsSeparator(*p)) ++p;
    if (*k == '\0') return p;
    for (; *k != '\0' && !IsSeparator(*k); ++k, ++p) {
      if (*k != *p) return nullptr;
    }
    if (*p != '\0' && !IsSeparator(*p)) return nullptr;
  }
}

size_t CountElements(const std::string& text) {
  size_t count = 1;  // the root
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsSeparator(text[i]) && (i == 0 || IsSeparator(text[i - 1]))) ++count;
  }
  return count;
}

bool IsSameFile(const struct stat& status, std::pair<dev_t, ino_t> identity) {
  return status.st_dev == identity.first && status.st_ino == identity.second;
}

// What the file that `name` names in `directory` is, without following a link, or for an empty
// name the file that `directory` is itself; with `status` as fstatat gives it, where asked. None,
// with errno, where it can't be told.
std::optional<MadeNames::Identity> Identify(int directory, const char* name,
                                            struct stat* status = nullptr) {
  struct statx told {};
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (statx(directory, name, flags, STATX_BASIC_STATS | STATX_BTIME, &told) != 0) {
    return std::nullopt;
  }
  MadeNames::Identity identity{.device = makedev(told.stx_dev_major, told.stx_dev_minor),
                               .inode = told.stx_ino,
                               .type = static_cast<mode_t>(told.stx_mode & S_IFMT)};
  if ((told.stx_mask & STATX_BTIME) != 0) {
    identity.born = {told.stx_btime.tv_sec, told.stx_btime.tv_nsec};
  }
  if (status != nullptr) {
    const auto time = [](const struct statx_timestamp& stamp) {
      return timespec{.tv_sec = stamp.tv_sec, .tv_nsec = stamp.tv_nsec};
    };
    *status = {};
    status->st_dev = identity.device;
    status->st_ino = told.stx_ino;
    status->st_mode = told.stx_mode;
    status->st_nlink = told.stx_nlink;
    status->st_uid = told.stx_uid;
    status->st_gid = told.stx_gid;
    status->st_rdev = makedev(told.stx_rdev_major, told.stx_rdev_minor);
    status->st_size = static_cast<off_t>(told.stx_size);
    status->st_blksize = static_cast<blksize_t>(told.stx_blksize);
    status->st_blocks = static_cast<blkcnt_t>(told.stx_blocks);
    status->st_atim = time(told.stx_atime);
    status->st_mtim = time(told.stx_mtime);
    status->st_ctim = time(told.stx_ctime);
  }
  return identity;
}

// Whether the file that `name` names in `directory`, or `directory` itself for an empty name, is
// `identity`.
bool IsIdentified(int directory, const char* name, const MadeNames::Identity& identity) {
  const std::optional<MadeNames::Identity> now = Identify(directory, name);
  return now && now->Is(identity);
}

// Whether `descriptor` is what the name `below`, relative to the private folder that `made`
// records, was made as.
bool IsMade(int descriptor, const MadeNames& made, std::string_view below) {
  const std::optional<MadeNames::Identity> identity = made.MadeAs(below);
  return identity && IsIdentified(descriptor, "", *identity);
}

std::pair<dev_t, ino_t> IdentityOf(const FileStatus& status) {
  return {static_cast<dev_t>(status.device), static_cast<ino_t>(status.inode)};
}

// An open descriptor that closes itself, until it is shared.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { CloseIfOpen(descriptor_); }

  int Get() const { return descriptor_; }
  void Reset(int descriptor) { CloseIfOpen(std::exchange(descriptor_, descriptor)); }
  int Release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// The descriptor, shared. Its memory is had before the descriptor is let go, which stays closed
// by `descriptor` if that throws.
SharedDescriptor Share(Descriptor& descriptor) {
  auto shared = std::make_shared<const HeldDescriptor>(descriptor.Get());
  descriptor.Release();
  return shared;
}

}  // namespace

HeldDescriptor::~HeldDescriptor() { close(descriptor_); }

OsFolder::OsFolder(Path path, const struct stat& status, SharedDescriptor descriptor,
                   FolderKind kind, SharedDescriptor parent, std::string name, SharedMadeNames made)
    : Folder(std::move(path), StatusFrom(status)),
      descriptor_(std::move(descriptor)),
      kind_(kind),
      parent_(std::move(parent)),
      name_(std::move(name)),
      made_(std::move(made)) {
  key_ = GetPath().ToUtf8();
  elementCount_ = CountElements(key_);
  if (parent_ != nullptr) made_ = std::make_shared<MadeNames>(key_);
  HeldFolderTable::Instance().Add(this);
}

OsFolder::~OsFolder() { HeldFolderTable::Instance().Remove(this); }

Place::Place(const Path& path, Reach reach) {
  const char* text = path.CStr();
  name_ = text;
  if (*text == '\0') return;
  if (!IsSeparator(*text)) {
    // Matched by its absolute form, but reached by its own text where no folder holds it. That
    // form costs an allocation and a system call, which a path pays only while folders are held.
    if (HeldFolderTable::Instance().IsEmpty()) return;
    try {
      absolute_ = path.Absolute();
    } catch (...) {
      return;
    }
    text = absolute_.CStr();
  }

  const char* rest = nullptr;
  std::optional<FolderKind> belowKind;
  HeldFolderTable::Instance().Read([&](const std::vector<const OsFolder*>& folders) {
    // The deepest folder whose path is this one, and the deepest that holds it below itself; the
    // latest among equals.
    const OsFolder* itself = nullptr;
    const OsFolder* below = nullptr;
    for (const OsFolder* folder : folders) {
      const char* const after = RestAfter(folder->Key(), text);
      if (after == nullptr) continue;
      const OsFolder*& best = *after == '\0' ? itself : below;
      if (best != nullptr && best->ElementCount() > folder->ElementCount()) continue;
      best = folder;
      if (*after != '\0') rest = after;
    }
    FindMadeNames(itself != nullptr ? itself : below, text);
    if (itself != nullptr && reach == Reach::Thing) {
      directory_ = itself->Shared();
      name_ = ".";
      followsLinks_ = itself->Kind() == FolderKind::Opened;
      return;
    }
    if (itself != nullptr) {
      held_ = itself->Shared();
      identity_ = IdentityOf(itself->Status());
      if (itself->Parent() != nullptr) {
        directory_ = itself->Parent();
        const std::string& name = itself->Name();
        std::memcpy(ownName_.data(), name.c_str(), std::min(name.size(), size_t{NAME_MAX}));
        name_ = ownName_.data();
        followsLinks_ = false;
        return;
      }
    }
    if (below == nullptr) return;
    directory_ = below->Shared();
    belowKind = below->Kind();
  });
  if (!belowKind) return;
  if (*belowKind == FolderKind::Opened) {
    name_ = rest;
    return;
  }
  WalkBelowPrivate(rest);
}

void Place::FindMadeNames(const OsFolder* folder, const char* text) {
  if (folder == nullptr || folder->Made() == nullptr) return;
  const char* const after = RestAfter(folder->Made()->Key(), text);
  if (after == nullptr) return;
  made_ = folder->Made();
  madeName_ = after;
}

int Place::Directory() const {
  if (walked_ >= 0) return walked_;
  return directory_ != nullptr ? directory_->Get() : AT_FDCWD;
}

// Each element but the last is opened relative to the one before, following no link; the last is
// left to the call that uses the place.
void Place::WalkBelowPrivate(const char* rest) {
  followsLinks_ = false;
  const char* element = rest;
  for (;;) {
    while (IsSeparator(*element)) ++element;
    if (*element == '\0') {
      name_ = ".";
      return;
    }
    const char* end = element;
    while (*end != '\0' && !IsSeparator(*end)) ++end;
    const auto length = static_cast<size_t>(end - element);
    const bool isDot = length == 1 && element[0] == '.';
    if (length == 2 && element[0] == '.' && element[1] == '.') {
      // As openat2 refuses a step out of the folder that it is kept beneath.
      error_ = EXDEV;
      return;
    }
    if (*end == '\0') {
      name_ = isDot ? "." : element;
      return;
    }
    if (!isDot) {
      if (length > NAME_MAX) {
        error_ = ENAMETOOLONG;
        return;
      }
      std::memcpy(ownName_.data(), element, length);
      ownName_[length] = '\0';
      // An interrupted step is taken again here: a call that repeats itself after an interrupt
      // would meet the same error in the place each time.
      const int next = Uninterrupted([this] {
        return openat(Directory(), ownName_.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      });
      if (next < 0) {
        error_ = errno;
        struct stat status {};
        if (error_ == ENOTDIR &&
            fstatat(Directory(), ownName_.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode)) {
          error_ = ELOOP;
        }
        return;
      }
      // Only a folder that was made there is stepped into, while its name still names it: any
      // other is as missing.
      if (made_ != nullptr && !IsMade(next, *made_, std::string_view(madeName_, end))) {
        close(next);
        error_ = ENOENT;
        return;
      }
      CloseIfOpen(std::exchange(walked_, next));
    }
    element = end;
  }
}

Place::~Place() { CloseIfOpen(walked_); }

namespace {

// Records the name that a call may make below a private folder, before it is made.
bool RecordMade(const Place& place) {
  return place.Made() == nullptr || place.Made()->Record(place.MadeName());
}

// Whether the place lies below a private folder, not at it: there only what was made is used.
bool IsBelowPrivate(const Place& place) {
  if (place.Made() == nullptr) return false;
  for (const char* element = place.MadeName(); *element != '\0'; ++element) {
    if (!IsSeparator(*element) && *element != '.') return true;
    // ".." leads out of the folder, which the walk refuses.
    if (element[0] == '.' && element[1] == '.') return true;
  }
  return false;
}

// The mode that what is made below a private folder is given: nobody but the user may enter it,
// whatever the umask says, and a default access list in the folder gives it a mask of nothing, so
// that nobody whom the list names gets in either.
mode_t PrivateMode(mode_t mode) { return mode & kOwnerOnly; }

// What the name of `place`, below a private folder, names, while that is what was made there;
// else -1 with errno ENOENT, as nothing of the folder's own is there.
int StatMade(const Place& place, struct stat& status) {
  const std::optional<MadeNames::Identity> identity = place.Made()->MadeAs(place.MadeName());
  if (!identity) return Fail(ENOENT);
  const std::optional<MadeNames::Identity> now = Identify(place.Directory(), place.Name(), &status);
  if (!now) return -1;
  return now->Is(*identity) ? 0 : Fail(ENOENT);
}

// Opens again what was made at `place`, below a private folder, with `flags` but for those that
// make or empty a file: only while the name names it, before anything is read or written. Nothing
// found there is waited on, a FIFO or a device, nor taken for a terminal of the process's own;
// another file there fails the call with EEXIST, and one that is gone with ENOENT.
int OpenMadeAgain(const Place& place, int flags, const MadeNames::Identity& identity) {
  const std::optional<MadeNames::Identity> there = Identify(place.Directory(), place.Name());
  if (!there) return -1;
  if (!there->Is(identity)) return Fail(EEXIST);
  constexpr int kMaking = O_CREAT | O_EXCL | O_TRUNC;
  Descriptor opened(openat(place.Directory(), place.Name(),
                           (flags & ~kMaking) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (opened.Get() < 0) return -1;
  const std::optional<MadeNames::Identity> now = Identify(opened.Get(), "");
  if (!now) return -1;
  if (!now->Is(identity)) return Fail(EEXIST);
  if ((flags & (O_NONBLOCK | O_PATH)) == 0) {
    const int state = fcntl(opened.Get(), F_GETFL);
    if (state < 0 || fcntl(opened.Get(), F_SETFL, state & ~O_NONBLOCK) != 0) return -1;
  }
  if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY &&
      Uninterrupted([&] { return ftruncate(opened.Get(), 0); }) != 0) {
    return -1;
  }
  return opened.Release();
}

// Opens `place` below a private folder. What was made there and is still there is opened again;
// any other name is made anew, exclusively, where the call may make it, and is missing where it
// may not: a file that somebody else put there is neither opened nor changed.
int OpenBelowPrivate(const Place& place, int flags, mode_t mode) {
  MadeNames& made = *place.Made();
  const std::optional<MadeNames::Identity> identity = made.MadeAs(place.MadeName());
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (identity && !exclusive) {
    const int opened = OpenMadeAgain(place, flags, *identity);
    // One that is gone is made again where it may be.
    if (opened >= 0 || errno != ENOENT || (flags & O_CREAT) == 0) return opened;
  } else if ((flags & O_CREAT) == 0) {
    return Fail(ENOENT);
  }
  if (!made.Record(place.MadeName())) return -1;
  Descriptor created(openat(place.Directory(), place.Name(), flags | O_EXCL | O_NOFOLLOW | O_NOCTTY,
                            PrivateMode(mode)));
  if (created.Get() < 0) return -1;
  const std::optional<MadeNames::Identity> madeAs = Identify(created.Get(), "");
  if (!madeAs) return -1;
  made.SetMade(place.MadeName(), *madeAs);
  return created.Release();
}

}  // namespace

int OpenAt(const Place& place, int flags, mode_t mode) {
  if (place.Error() != 0) return Fail(place.Error());
  if (!place.FollowsLinks()) flags |= O_NOFOLLOW;
  if (IsBelowPrivate(place)) return OpenBelowPrivate(place, flags, mode);
  if ((flags & O_CREAT) != 0 && !RecordMade(place)) return -1;
  return openat(place.Directory(), place.Name(), flags, mode);
}

int StatAt(const Place& place, struct stat& status, bool followLinks) {
  if (place.Error() != 0) return Fail(place.Error());
  const bool follows = followLinks && place.FollowsLinks();
  if (IsBelowPrivate(place)) {
    if (StatMade(place, status) != 0) return -1;
  } else if (fstatat(place.Directory(), place.Name(), &status, follows ? 0 : AT_SYMLINK_NOFOLLOW) !=
             0) {
    return -1;
  }
  if (followLinks && !follows && S_ISLNK(status.st_mode)) return Fail(ELOOP);
  return 0;
}

ssize_t ReadLinkAt(const Place& place, char* buffer, size_t size) {
  if (place.Error() != 0) return Fail(place.Error());
  struct stat status {};
  if (IsBelowPrivate(place) && StatMade(place, status) != 0) return -1;
  return readlinkat(place.Directory(), place.Name(), buffer, size);
}

int AccessAt(const Place& place, int mode) {
  if (place.Error() != 0) return Fail(place.Error());
  if (!place.FollowsLinks()) {
    struct stat status {};
    if (StatAt(place, status, /*followLinks=*/true) != 0) return -1;
  }
  return faccessat(place.Directory(), place.Name(), mode, AT_EACCESS);
}

int UnlinkAt(const Place& place, int flags) {
  if (place.Error() != 0) return Fail(place.Error());
  if (!IsBelowPrivate(place)) return unlinkat(place.Directory(), place.Name(), flags);
  struct stat status {};
  if (StatMade(place, status) != 0 || unlinkat(place.Directory(), place.Name(), flags) != 0) {
    return -1;
  }
  place.Made()->SetGone(place.MadeName());
  return 0;
}

int RenameAt(const Place& from, const Place& to) {
  if (from.Error() != 0) return Fail(from.Error());
  if (to.Error() != 0) return Fail(to.Error());
  const bool fromPrivate = IsBelowPrivate(from);
  const bool toPrivate = IsBelowPrivate(to);
  if (!fromPrivate && !toPrivate) {
    if (!RecordMade(to)) return -1;
    return renameat(from.Directory(), from.Name(), to.Directory(), to.Name());
  }
  // What is renamed, which the source must still name when it was made below the folder.
  struct stat source {};
  if (fromPrivate && StatMade(from, source) != 0) return -1;
  const std::optional<MadeNames::Identity> renamed = Identify(from.Directory(), from.Name());
  if (!renamed) return -1;
  const MadeNames::Identity& identity = *renamed;
  if (!toPrivate) {
    if (renameat(from.Directory(), from.Name(), to.Directory(), to.Name()) != 0) return -1;
    from.Made()->SetGone(from.MadeName());
    return 0;
  }

  MadeNames& made = *to.Made();
  const bool within = fromPrivate && from.Made() == to.Made();
  if (!(within ? made.RecordMove(from.MadeName(), to.MadeName()) : made.Record(to.MadeName()))) {
    return -1;
  }
  // Only what was made there may be replaced; anything else at the target stays as it is.
  struct stat target {};
  int result = 0;
  if (StatMade(to, target) == 0) {
    result = renameat(from.Directory(), from.Name(), to.Directory(), to.Name());
  } else {
    result = renameat2(from.Directory(), from.Name(), to.Directory(), to.Name(), RENAME_NOREPLACE);
    // A volume that has no such rename, as sshfs, is asked first whether anything is there.
    if (result != 0 && errno == EINVAL) {
      if (fstatat(to.Directory(), to.Name(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        return Fail(EEXIST);
      }
      if (errno != ENOENT) return -1;
      result = renameat(from.Directory(), from.Name(), to.Directory(), to.Name());
    }
  }
  if (result != 0) return -1;
  if (within) {
    made.Moved(from.MadeName(), to.MadeName(), identity);
  } else {
    if (fromPrivate) from.Made()->SetGone(from.MadeName());
    made.SetMade(to.MadeName(), identity);
  }
  return 0;
}

int MakeDirectoryAt(const Place& place, mode_t mode) {
  if (place.Error() != 0) return Fail(place.Error());
  if (!RecordMade(place)) return -1;
  if (!IsBelowPrivate(place)) return mkdirat(place.Directory(), place.Name(), mode);
  if (mkdirat(place.Directory(), place.Name(), PrivateMode(mode)) != 0) return -1;
  // A folder can't be made and opened at once: what it was made as is what has its name right
  // after. Whatever is put there instead holds only files that are made in it exclusively.
  const std::optional<MadeNames::Identity> identity = Identify(place.Directory(), place.Name());
  if (identity && identity->type == S_IFDIR) place.Made()->SetMade(place.MadeName(), *identity);
  return 0;
}

bool NamesTheSame(const Place& place, std::pair<dev_t, ino_t> identity) {
  struct stat status {};
  return StatAt(place, status, /*followLinks=*/false) == 0 && IsSameFile(status, identity);
}

namespace {

// Room for the one spelling of a name below a private folder, on the stack.
using SpellingBuffer = std::array<char, PATH_MAX>;

// The one spelling that the record keeps of `below`: its elements joined by single separators,
// without "."; empty for the folder itself. None for a name with "..", which no call below a
// private folder makes, or one too long for any call.
std::optional<std::string_view> Spell(std::string_view below, SpellingBuffer& buffer) {
  size_t size = 0;
  for (size_t position = 0; position < below.size();) {
    while (position < below.size() && IsSeparator(below[position])) ++position;
    size_t end = position;
    while (end < below.size() && !IsSeparator(below[end])) ++end;
    const std::string_view part = below.substr(position, end - position);
    position = end;
    if (part == "..") return std::nullopt;
    if (part.empty() || part == ".") continue;
    if (size + part.size() + 1 >= buffer.size()) return std::nullopt;
    if (size != 0) buffer[size++] = '/';
    std::memcpy(buffer.data() + size, part.data(), part.size());
    size += part.size();
  }
  return std::string_view(buffer.data(), size);
}

// Whether `name` is `folder` or lies below it, both spelled; the rest below it, from its next
// element on.
std::optional<std::string_view> Below(std::string_view name, std::string_view folder) {
  if (folder.empty()) return name;
  if (!name.starts_with(folder)) return std::nullopt;
  if (name.size() == folder.size()) return std::string_view();
  if (name[folder.size()] != '/') return std::nullopt;
  return name.substr(folder.size() + 1);
}

}  // namespace

bool MadeNames::Record(std::string_view below) noexcept {
  SpellingBuffer buffer;
  // A name that the record could not spell is not made either.
  if (below.size() >= buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  const std::optional<std::string_view> spelled = Spell(below, buffer);
  // A call below a private folder refuses "..", and makes nothing.
  if (!spelled || spelled->empty()) return true;
  try {
    const std::lock_guard lock(mutex_);
    return RecordLocked(std::string(*spelled));
  } catch (const std::exception&) {
    errno = ENOMEM;
    return false;
  }
}

bool MadeNames::RecordLocked(std::string name) {
  if (names_.find(std::string_view(name)) != names_.end()) return true;
  // Room in the order first, so that a name in the table is always in the order too. A conversion
  // makes about as many names as a model has files.
  constexpr size_t kFirstRoom = 16;
  if (order_.size() == order_.capacity()) {
    order_.reserve(std::max(kFirstRoom, 2 * order_.size()));
  }
  order_.push_back(&*names_.emplace(std::move(name), Made()).first);
  return true;
}

bool MadeNames::RecordMove(std::string_view from, std::string_view to) noexcept {
  SpellingBuffer fromBuffer;
  SpellingBuffer toBuffer;
  if (from.size() >= fromBuffer.size() || to.size() >= toBuffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  const std::optional<std::string_view> source = Spell(from, fromBuffer);
  const std::optional<std::string_view> target = Spell(to, toBuffer);
  if (!source || !target || target->empty() || *source == *target) return true;
  try {
    const std::lock_guard lock(mutex_);
    if (!RecordLocked(std::string(*target))) return false;
    // Those recorded now are below the target already, or were made elsewhere.
    const size_t count = order_.size();
    for (size_t i = 0; i < count; ++i) {
      const std::optional<std::string_view> rest = Below(order_[i]->first, *source);
      if (!rest || rest->empty() || !order_[i]->second.isThere) continue;
      if (target->size() + rest->size() + 1 >= fromBuffer.size()) {
        errno = ENAMETOOLONG;
        return false;
      }
      std::string moved(*target);
      moved += '/';
      moved += *rest;
      if (!RecordLocked(std::move(moved))) return false;
    }
    return true;
  } catch (const std::exception&) {
    errno = ENOMEM;
    return false;
  }
}

const MadeNames::Made* MadeNames::FindLocked(std::string_view spelled) const {
  const auto found = names_.find(spelled);
  return found != names_.end() ? &found->second : nullptr;
}

MadeNames::Made* MadeNames::FindLocked(std::string_view spelled) {
  const auto found = names_.find(spelled);
  return found != names_.end() ? &found->second : nullptr;
}

void MadeNames::SetMade(std::string_view below, const Identity& identity) noexcept {
  SpellingBuffer buffer;
  const std::optional<std::string_view> spelled = Spell(below, buffer);
  if (!spelled) return;
  const std::lock_guard lock(mutex_);
  if (Made* const made = FindLocked(*spelled); made != nullptr) *made = {identity, true};
}

void MadeNames::Moved(std::string_view from, std::string_view to,
                      const Identity& identity) noexcept {
  SpellingBuffer fromBuffer;
  SpellingBuffer toBuffer;
  SpellingBuffer movedBuffer;
  const std::optional<std::string_view> source = Spell(from, fromBuffer);
  const std::optional<std::string_view> target = Spell(to, toBuffer);
  // A rename of a name to itself changes nothing.
  if (!source || !target || *source == *target) return;
  const std::lock_guard lock(mutex_);
  for (Table::value_type* name : order_) {
    const std::optional<std::string_view> rest = Below(name->first, *source);
    if (!rest || rest->empty() || !name->second.isThere) continue;
    if (target->size() + rest->size() + 1 >= movedBuffer.size()) continue;
    std::memcpy(movedBuffer.data(), target->data(), target->size());
    movedBuffer[target->size()] = '/';
    std::memcpy(movedBuffer.data() + target->size() + 1, rest->data(), rest->size());
    Made* const moved =
        FindLocked(std::string_view(movedBuffer.data(), target->size() + 1 + rest->size()));
    if (moved != nullptr) *moved = name->second;
    name->second.isThere = false;
  }
  if (Made* const gone = FindLocked(*source); gone != nullptr) gone->isThere = false;
  if (Made* const made = FindLocked(*target); made != nullptr) *made = {identity, true};
}

void MadeNames::SetGone(std::string_view below) noexcept {
  SpellingBuffer buffer;
  const std::optional<std::string_view> spelled = Spell(below, buffer);
  if (!spelled) return;
  const std::lock_guard lock(mutex_);
  for (Table::value_type* name : order_) {
    if (Below(name->first, *spelled)) name->second.isThere = false;
  }
}

std::optional<MadeNames::Identity> MadeNames::MadeAs(std::string_view below) const noexcept {
  SpellingBuffer buffer;
  const std::optional<std::string_view> spelled = Spell(below, buffer);
  if (!spelled) return std::nullopt;
  const std::lock_guard lock(mutex_);
  const Made* const made = FindLocked(*spelled);
  if (made == nullptr || !made->isThere) return std::nullopt;
  return made->identity;
}

// Removes `name`, spelled, from `folder`, which is the name's first `skipped` characters, while
// each folder on the way and the name itself are what was made: true where it is gone, false where
// it is a folder that still holds something. Each folder on the way is opened without following a
// link, one at a time.
bool MadeNames::RemoveLocked(int folder, std::string_view name, size_t skipped) {
  Made* const made = FindLocked(name);
  if (made == nullptr || !made->isThere) return true;
  Descriptor walked;
  int current = folder;
  std::array<char, NAME_MAX + 1> element{};
  for (size_t start = skipped;;) {
    const size_t end = std::min(name.find('/', start), name.size());
    const size_t length = end - start;
    if (length > NAME_MAX) return true;
    std::memcpy(element.data(), name.data() + start, length);
    element[length] = '\0';
    if (end == name.size()) break;
    walked.Reset(Uninterrupted([&] {
      return openat(current, element.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    const Made* const step = FindLocked(name.substr(0, end));
    if (walked.Get() < 0 || step == nullptr || !step->isThere ||
        !IsIdentified(walked.Get(), "", step->identity)) {
      return true;
    }
    current = walked.Get();
    start = end + 1;
  }
  if (!IsIdentified(current, element.data(), made->identity)) return true;
  const int flags = made->identity.type == S_IFDIR ? AT_REMOVEDIR : 0;
  if (Uninterrupted([&] { return unlinkat(current, element.data(), flags); }) == 0) {
    made->isThere = false;
    return true;
  }
  return errno != ENOTEMPTY && errno != EEXIST;
}

void MadeNames::RemoveFrom(int folder, std::string_view below) noexcept {
  SpellingBuffer buffer;
  const std::optional<std::string_view> spelled = Spell(below, buffer);
  if (!spelled) return;
  const size_t skipped = spelled->empty() ? 0 : spelled->size() + 1;
  const std::lock_guard lock(mutex_);
  // The latest first; a folder that still held something when its turn came, as one that a name
  // made before it was renamed into, is tried again while the passes remove anything.
  for (bool again = true; again;) {
    again = false;
    bool removedAny = false;
    for (auto name = order_.rbegin(); name != order_.rend(); ++name) {
      const std::optional<std::string_view> rest = Below((*name)->first, *spelled);
      if (!rest || rest->empty() || !(*name)->second.isThere) continue;
      if (!RemoveLocked(folder, (*name)->first, skipped)) {
        again = true;
      } else {
        removedAny = removedAny || !(*name)->second.isThere;
      }
    }
    again = again && removedAny;
  }
}

namespace {

// Room for the directory entries that one getdents64 call reads, on the stack: a removal must
// allocate nothing.
constexpr size_t kEntryBufferSize = 4096;
using EntryBuffer = std::array<char, kEntryBufferSize>;

bool Empty(int directory, EntryBuffer& buffer, int depth);

// Removes the subfolder `name` of `parent` with all below it, and its name only while the name
// still names the folder that was emptied. A link or a file that stands at the name by now is
// removed as itself.
bool RemoveSubfolder(int parent, const char* name, EntryBuffer& buffer, int depth) {
  const Descriptor subfolder(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (subfolder.Get() < 0) {
    if (errno == ENOENT) return true;
    if (errno != ELOOP && errno != ENOTDIR) return false;
    return unlinkat(parent, name, 0) == 0 || errno == ENOENT;
  }
  struct stat emptied {};
  if (fstat(subfolder.Get(), &emptied) != 0 || !Empty(subfolder.Get(), buffer, depth + 1)) {
    return false;
  }
  struct stat now {};
  if (fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return IsSameFile(now, {emptied.st_dev, emptied.st_ino}) &&
         unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Removes every entry of `directory`. Each pass removes what is not a folder, and then the first
// folder that it met, whose entry the removal's reads overwrite; a new pass reads what is left.
bool Empty(int directory, EntryBuffer& buffer, int depth) {
  if (depth > kMaxRemovalDepth) {
    errno = ELOOP;
    return false;
  }
  for (;;) {
    if (lseek(directory, 0, SEEK_SET) < 0) return false;
    std::array<char, NAME_MAX + 1> subfolder{};
    for (ssize_t size; (size = getdents64(directory, buffer.data(), buffer.size())) != 0;) {
      if (size < 0) return false;
      for (const char* next = buffer.data(); next < buffer.data() + size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(next);
        next += entry->d_reclen;
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat status {};
          if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return false;
          }
          isFolder = S_ISDIR(status.st_mode);
        }
        if (isFolder) {
          if (subfolder[0] == '\0') {
            std::memcpy(subfolder.data(), name, std::min(std::strlen(name), size_t{NAME_MAX}));
          }
        } else if (unlinkat(directory, name, 0) != 0 && errno != ENOENT) {
          return false;
        }
      }
    }
    if (subfolder[0] == '\0') return true;
    if (!RemoveSubfolder(directory, subfolder.data(), buffer, depth)) return false;
  }
}

// The walk of OpenFolder from `start`: one element at a time, each opened without following a
// link, and a link followed only where its folder lets it be trusted. A walk that takes no step
// ends in `start`, whose descriptor the folder then shares.
FolderHandle WalkToFolder(SharedDescriptor start, std::string pending, Path path) {
  Descriptor walked;
  int current = start->Get();
  const uid_t user = geteuid();
  size_t links = 0;
  size_t position = 0;
  for (;;) {
    while (position < pending.size() && IsSeparator(pending[position])) ++position;
    if (position == pending.size()) break;
    const size_t end = std::min(pending.find('/', position), pending.size());
    const std::string element = pending.substr(position, end - position);
    position = end;
    if (element == ".") continue;

    Descriptor next(openat(current, element.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (next.Get() < 0 || fstat(next.Get(), &status) != 0) return nullptr;
    if (S_ISDIR(status.st_mode)) {
      walked.Reset(next.Release());
      current = walked.Get();
      continue;
    }
    struct stat folder {};
    if (!S_ISLNK(status.st_mode) || ++links > kMaxLinks || fstat(current, &folder) != 0 ||
        !IsTrusted(StatusFrom(folder), status.st_uid, user)) {
      return nullptr;
    }
    std::array<char, PATH_MAX> text;
    const ssize_t length = readlinkat(next.Get(), "", text.data(), text.size());
    if (length <= 0 || static_cast<size_t>(length) == text.size()) return nullptr;
    pending =
        std::string(text.data(), static_cast<size_t>(length)) + "/" + pending.substr(position);
    position = 0;
    if (IsSeparator(text[0])) {
      walked.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (walked.Get() < 0) return nullptr;
      current = walked.Get();
    }
  }
  struct stat status {};
  if (fstat(current, &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
  SharedDescriptor descriptor = walked.Get() >= 0 ? Share(walked) : std::move(start);
  return std::make_unique<OsFolder>(std::move(path), status, std::move(descriptor),
                                    FolderKind::Opened);
}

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

bool HasTheSameOwnerAndMode(const struct stat& one, const struct stat& other) {
  return one.st_uid == other.st_uid && one.st_gid == other.st_gid &&
         (one.st_mode & kModeBits) == (other.st_mode & kModeBits);
}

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

// Whether a refused change of mode says that the volume keeps no mode: it is not the user's to
// change there, or the volume has no modes to change.
bool RefusesModes(int error) {
  // ENOTSUP has the number of EOPNOTSUPP on Linux, which other systems need not give it.
  constexpr std::array kRefusals = {EPERM, EACCES, ENOSYS, EOPNOTSUPP, ENOTSUP};
  return std::find(kRefusals.begin(), kRefusals.end(), error) != kRefusals.end();
}

// The file made to ask a volume what it keeps, beside the folder `folderName` at `folderPath`, with
// a name drawn from the folder's. It is had before the folder is made, so that running out of
// memory leaves no folder.
struct Probe {
  Probe(const std::string& folderName, const Path& folderPath)
      : name(folderName + ".probe"), path(folderPath.ParentPath() / Path(name)) {}

  std::string name;
  Path path;
};

// Asks the volume with `probe`, a file made in `parent` that only its owner may write: given no
// mode and then the owner's, it comes back as the user's with each on a volume that keeps owners
// and modes, where one that gives every file its mount's owner and mode shows that mode for all,
// and one that keeps only the mode that a file is made with shows that one, or refuses the change.
// The file is the one that was made, whatever has its name, and its name goes again while it still
// names it. The system's reason where the question can't be asked, so that nothing is taken for the
// volume's own, nor for somebody else's, on a guess.
std::error_code AskTheVolume(FolderSteps& steps, int parent, const Probe& probe,
                             VolumeAnswer& answer) {
  const Descriptor file(steps.MakeFile(parent, probe.name.c_str(), probe.path));
  struct stat made {};
  if (file.Get() < 0 || fstat(file.Get(), &made) != 0) return LastError();
  const uid_t user = geteuid();
  std::error_code error;
  struct stat status {};
  if (steps.Inspect(file.Get(), probe.path, status) != 0) {
    error = LastError();
  } else {
    answer.owner = status.st_uid;
    answer.group = status.st_gid;
    answer.keepsModesAsMade = (status.st_mode & kModeBits & ~kProbesMode) == 0;
  }
  const auto keepsMode = [&](mode_t mode) {
    if (steps.SetMode(file.Get(), probe.path, mode) != 0) {
      if (!RefusesModes(errno)) error = LastError();
      return false;
    }
    if (steps.Inspect(file.Get(), probe.path, status) != 0) {
      error = LastError();
      return false;
    }
    return status.st_uid == user && (status.st_mode & kModeBits) == mode;
  };
  constexpr mode_t kOwnersMode = 0600;
  answer.keepsOwnersAndModes = !error && keepsMode(0) && keepsMode(kOwnersMode);
  TakeAwayWhileNamed(parent, probe.name.c_str(), made,
                     [&] { return steps.RemoveFile(parent, probe.name.c_str(), probe.path); });
  return error;
}

// Whether a volume of the type that fstatfs gives may give every file and folder the owner and mode
// of its mount.
bool IsWithoutOwners(int64_t type) {
  return std::find(kVolumesWithoutOwners.begin(), kVolumesWithoutOwners.end(), type) !=
         kVolumesWithoutOwners.end();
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

// The folder at `path`, which lies in or below a held one.
FolderHandle OpenFromHeld(const Place& place, Path path) {
  if (place.FollowsLinks()) {
    // From the held folder that it is in, or is.
    std::string text = place.Name();
    return WalkToFolder(place.HeldDirectory(), std::move(text), std::move(path));
  }
  // Below a private folder the walk is the place's own, and below the folder found no link is
  // followed either. Its name is not its own to remove. The private folder itself is shared.
  if (place.Error() == 0 && place.Walked() < 0 && std::strcmp(place.Name(), ".") == 0) {
    struct stat status {};
    if (fstat(place.Directory(), &status) != 0) return nullptr;
    return std::make_unique<OsFolder>(std::move(path), status, place.HeldDirectory(),
                                      FolderKind::Private, nullptr, std::string(), place.Made());
  }
  Descriptor held(OpenAt(place, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (held.Get() < 0 || fstat(held.Get(), &status) != 0) return nullptr;
  return std::make_unique<OsFolder>(std::move(path), status, Share(held), FolderKind::Private,
                                    nullptr, std::string(), place.Made());
}

// The number of fchmodat2, which the C library may not know yet: Linux has had it since 6.6 on
// every architecture that the number is given here for. None elsewhere.
#if defined(SYS_fchmodat2)
constexpr long kSetModeAtCall = SYS_fchmodat2;
#elif defined(__x86_64__) || defined(__aarch64__)
constexpr long kSetModeAtCall = 452;
#else
constexpr long kSetModeAtCall = -1;
#endif

// Gives what `descriptor` is, which may have been opened with O_PATH, its mode, as fchmodat2 does
// with an empty path; ENOSYS where the kernel has no such call.
int SetModeOfDescriptor(int descriptor, mode_t mode) {
  if (kSetModeAtCall < 0) return Fail(ENOSYS);
  return static_cast<int>(syscall(kSetModeAtCall, descriptor, "", mode, AT_EMPTY_PATH));
}

bool IsLostName(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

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

}  // namespace

bool EmptyDirectory(int directory) {
  alignas(dirent64) EntryBuffer buffer;
  return Empty(directory, buffer, 0);
}

FolderSteps& FolderSteps::System() {
  static FolderSteps steps;
  return steps;
}

int FolderSteps::OpenCurrentDirectory(const Path&) {
  return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int FolderSteps::Inspect(int descriptor, const Path&, struct stat& status) {
  return fstat(descriptor, &status);
}

int FolderSteps::SetMode(int descriptor, const Path&, mode_t mode) {
  const int result = fchmod(descriptor, mode);
  if (result == 0 || errno != EBADF) return result;
  // A descriptor opened with O_PATH takes no fchmod, but it takes the call that changes the mode
  // of what a descriptor itself is, which needs no /proc, as a chroot or a sandbox may have none.
  // Where the kernel lacks that call, the name that the system gives the descriptor reaches the
  // folder itself, not whatever has its name.
  if (SetModeOfDescriptor(descriptor, mode) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  std::array<char, kDescriptorNameSize> name{};
  std::snprintf(name.data(), name.size(), "/proc/self/fd/%d", descriptor);
  return chmod(name.data(), mode);
}

int FolderSteps::VolumeType(int descriptor, const Path&, int64_t& type) {
  struct statfs volume {};
  if (fstatfs(descriptor, &volume) != 0) return -1;
  type = static_cast<int64_t>(volume.f_type);
  return 0;
}

int FolderSteps::RemoveFolder(int parent, const char* name, const Path&) {
  return unlinkat(parent, name, AT_REMOVEDIR);
}

int FolderSteps::MakeFile(int parent, const char* name, const Path&) {
  return openat(parent, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kProbesMode);
}

int FolderSteps::RemoveFile(int parent, const char* name, const Path&) {
  return unlinkat(parent, name, 0);
}

ssize_t FolderSteps::ReadEntries(int descriptor, const Path&, char* buffer, size_t size) {
  return getdents64(descriptor, buffer, size);
}

FolderHandle OpenHeldFolder(const Path& path, FolderSteps& steps) {
  // The text of the walk, and the folder's path, are had before its first descriptor. The
  // current directory's path is read once, here.
  const bool relative = !path.IsAbsolute();
  Path known;
  std::string text;
  try {
    known = (path.IsEmpty() ? Path(".") : path).Absolute();
    if (relative) {
      text = path.ToUtf8();
      known = known.Normalized();
    }
  } catch (const FileSystemError&) {
    return nullptr;
  }
  if (known.IsEmpty()) return nullptr;

  if (relative) {
    // From the folder that the process is in, not from the one that has its name by now.
    Descriptor start(steps.OpenCurrentDirectory(known));
    if (start.Get() < 0) return nullptr;
    return WalkToFolder(Share(start), std::move(text), std::move(known));
  }
  // Below a held folder the path is taken as it is: a ".." after it leads out of the folder that
  // is held, wherever that is, which the text before it need not tell.
  {
    const Place place(known, Reach::Thing);
    if (place.IsHeld()) return OpenFromHeld(place, std::move(known));
  }
  try {
    known = known.Normalized();
  } catch (const FileSystemError&) {
    return nullptr;
  }
  const Place place(known, Reach::Thing);
  if (place.IsHeld()) return OpenFromHeld(place, std::move(known));
  text = known.ToUtf8();
  Descriptor root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0) return nullptr;
  return WalkToFolder(Share(root), std::move(text), std::move(known));
}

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
  const int at = held->Descriptor();
  if (mkdirat(at, text.c_str(), kOwnerOnly) != 0) {
    error = LastError();
    return nullptr;
  }

  const uid_t user = geteuid();
  Descriptor folder(openat(at, text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A umask that takes the owner's right to read makes a folder that can only be reached, until
  // it has its mode.
  if (folder.Get() < 0 && errno == EACCES) {
    folder.Reset(openat(at, text.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (folder.Get() < 0) {
    error = LastError();
    if (IsLostName(error.value())) {
      error = std::make_error_code(std::errc::file_exists);
      return nullptr;
    }
    RemoveWhatMayBeOurs(steps, at, parent.GetPath(), text.c_str(),
                        path);  // out of descriptors, say
    return nullptr;
  }

  // What was made and is refused, or can't be judged, goes again while its name still names it,
  // whoever the volume says owns it. A removal that fails is tried once more, as the conversion's
  // own removal is.
  struct stat status {};
  bool inspected = false;
  const auto takeAway = [&](std::error_code why) {
    struct stat made = status;
    if (inspected || fstat(folder.Get(), &made) == 0) {
      TakeAwayWhileNamed(at, text.c_str(), made,
                         [&] { return steps.RemoveFolder(at, text.c_str(), path); });
    }
    error = why;
    return nullptr;
  };

  struct stat parentStatus {};
  inspected = steps.Inspect(folder.Get(), path, status) == 0;
  if (!inspected || steps.Inspect(at, parent.GetPath(), parentStatus) != 0) {
    return takeAway(LastError());
  }
  // Something mounted at the name since is not the folder that was made.
  if (status.st_dev != parentStatus.st_dev) {
    error = std::make_error_code(std::errc::file_exists);
    return nullptr;
  }

  // What mkdirat makes of 0700 under any umask or default access list: the user's, with none of the
  // bits of the group or of others, but for the set-group-id bit that a folder which gives its
  // group to what is made in it gives as well, which lets the group in no more than before. Only
  // such a folder is the user's to give its mode; a folder of the user's with any other mode was
  // not made here.
  const auto isClosedToOthers = [](const struct stat& folderStatus) {
    return (folderStatus.st_mode & kModeBits & ~(kOwnerOnly | S_ISGID)) == 0;
  };
  const auto isAsMade = [&](const struct stat& folderStatus) {
    return folderStatus.st_uid == user && isClosedToOthers(folderStatus);
  };
  const auto isPrivate = [](const struct stat& folderStatus) {
    return (folderStatus.st_mode & kModeBits & ~S_ISGID) == kOwnerOnly;
  };
  // A folder that holds anything is not the one that was just made: somebody else's, or the
  // user's own, put at the name since. Neither is the call's to use, to change, nor to take away.
  // One is read before its mode is changed, or once it is taken, where it could only be reached.
  const auto isEmpty = [&] {
    switch (ContentsOf(steps, folder.Get(), path)) {
      case Contents::Nothing: return true;
      case Contents::Something: error = std::make_error_code(std::errc::file_exists); break;
      case Contents::Unknown: takeAway(LastError()); break;
    }
    return false;
  };
  const bool readable = (fcntl(folder.Get(), F_GETFL) & O_PATH) == 0;

  // Why the mode could not be given, where the system said.
  std::error_code modeError;
  // The mode that the folder had, where it was given another.
  std::optional<mode_t> madeMode;
  if (isAsMade(status) && !isPrivate(status)) {
    if (readable && !isEmpty()) return nullptr;
    if (steps.SetMode(folder.Get(), path, kOwnerOnly | (status.st_mode & S_ISGID)) != 0) {
      modeError = LastError();
    } else {
      madeMode = status.st_mode & kModeBits;
      if (steps.Inspect(folder.Get(), path, status) != 0) return takeAway(LastError());
    }
  }
  if (!(isAsMade(status) && isPrivate(status))) {
    // The volume is asked, whatever its kind. One that keeps owners and modes would have given what
    // was made the user and 0700. One that keeps neither gives every folder its own owner and mode:
    // there the folder with the owner and group that it gives what the user makes is as private
    // as can be had, and whoever has them owns all that the conversion makes there anyway. Where
    // the volume keeps the mode that a folder is made with, even if no change of it, one that lets
    // others in was not made here.
    VolumeAnswer volume;
    const std::error_code unanswered = AskTheVolume(steps, at, probe, volume);
    const bool judgedAsOnADisk =
        volume.keepsOwnersAndModes || (volume.keepsModesAsMade && !isClosedToOthers(status));
    if (unanswered || judgedAsOnADisk || status.st_uid != volume.owner ||
        status.st_gid != volume.group) {
      // One with the owner that the volume gives what the user makes, the user where owners are
      // kept, is refused for whom it lets in, not for whose it is.
      std::error_code reason = unanswered;
      if (!reason && judgedAsOnADisk) {
        reason = modeError                       ? modeError
                 : status.st_uid == volume.owner ? std::error_code(PrivateFolderError::NotPrivate)
                                                 : std::error_code(PrivateFolderError::NotTheUsers);
      } else if (!reason) {
        reason = PrivateFolderError::NotTheUsers;
      }
      // What was made here goes again, as may what has the look of the folder around it on a
      // volume that could not tell. A folder that was not made here was put at the name since, by
      // somebody else or from another of the user's folders, and is left as it is.
      if (isAsMade(status) || (unanswered && HasTheSameOwnerAndMode(status, parentStatus))) {
        return takeAway(reason);
      }
      error = reason;
      return nullptr;
    }
  }
  try {
    // One that could only be reached can be read now, as the removal reads it.
    if (!readable) {
      Descriptor opened(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (opened.Get() < 0) return takeAway(LastError());
      folder.Reset(opened.Release());
    }
    if (!isEmpty()) {
      // One that could not be read before it had its mode, and holds something, gets its own back.
      if (error == std::errc::file_exists && madeMode) steps.SetMode(folder.Get(), path, *madeMode);
      return nullptr;
    }
    return std::make_unique<OsFolder>(std::move(path), status, Share(folder), FolderKind::Private,
                                      held->Shared(), std::move(ownName));
  } catch (...) {
    takeAway(PrivateFolderError::NotPrivate);
    throw;
  }
}

}  // namespace ZR::Store
