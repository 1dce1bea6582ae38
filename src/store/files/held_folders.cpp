#include "store/files/held_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/files/folder_descriptor.h"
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
// another file there fails the call with EEXIST, and one that is gone with ENOENT. A file to be
// read is opened to be written too, where the user may write it.
int OpenMadeAgain(const Place& place, int flags, const MadeNames::Identity& identity) {
  const std::optional<MadeNames::Identity> there = Identify(place.Directory(), place.Name());
  if (!there) return -1;
  if (!there->Is(identity)) return Fail(EEXIST);
  constexpr int kMaking = O_CREAT | O_EXCL | O_TRUNC;
  const int asked = (flags & ~kMaking) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  Descriptor opened;
  // A volume that has its own server open the name, as sshfs, passes no O_NONBLOCK on and may show
  // the file that it saw there last, so a FIFO put there on the server's side would keep a reader
  // waiting for a writer. Opened to be read and written, a FIFO waits for nobody, and such a volume
  // reads at an offset, which a FIFO has none of, so it gives nothing either. A made file is read
  // through a descriptor that may write it too, then, where the user may.
  if ((flags & (O_ACCMODE | O_PATH)) == O_RDONLY && there->type == S_IFREG) {
    opened.Reset(openat(place.Directory(), place.Name(), (asked & ~O_ACCMODE) | O_RDWR));
    if (opened.Get() < 0 && errno != EACCES && errno != EPERM && errno != EROFS) return -1;
  }
  if (opened.Get() < 0) opened.Reset(openat(place.Directory(), place.Name(), asked));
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

mode_t PrivateMode(mode_t mode) { return mode & kOwnerOnly; }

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

}  // namespace

bool EmptyDirectory(int directory) {
  alignas(dirent64) EntryBuffer buffer;
  return Empty(directory, buffer, 0);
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

}  // namespace ZR::Store
