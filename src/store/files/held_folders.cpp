#include "store/files/held_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

int OpenAt(const Place& place, int flags, mode_t mode) {
  if (place.Error() != 0) return Fail(place.Error());
  if ((flags & O_CREAT) != 0 && !RecordMade(place)) return -1;
  if (!place.FollowsLinks()) flags |= O_NOFOLLOW;
  return openat(place.Directory(), place.Name(), flags, mode);
}

int StatAt(const Place& place, struct stat& status, bool followLinks) {
  if (place.Error() != 0) return Fail(place.Error());
  const bool follows = followLinks && place.FollowsLinks();
  if (fstatat(place.Directory(), place.Name(), &status, follows ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return -1;
  }
  if (followLinks && !follows && S_ISLNK(status.st_mode)) return Fail(ELOOP);
  return 0;
}

ssize_t ReadLinkAt(const Place& place, char* buffer, size_t size) {
  if (place.Error() != 0) return Fail(place.Error());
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
  return unlinkat(place.Directory(), place.Name(), flags);
}

int RenameAt(const Place& from, const Place& to) {
  if (from.Error() != 0) return Fail(from.Error());
  if (to.Error() != 0) return Fail(to.Error());
  if (!RecordMade(to)) return -1;
  return renameat(from.Directory(), from.Name(), to.Directory(), to.Name());
}

int MakeDirectoryAt(const Place& place, mode_t mode) {
  if (place.Error() != 0) return Fail(place.Error());
  if (!RecordMade(place)) return -1;
  return mkdirat(place.Directory(), place.Name(), mode);
}

bool NamesTheSame(const Place& place, std::pair<dev_t, ino_t> identity) {
  struct stat status {};
  return StatAt(place, status, /*followLinks=*/false) == 0 && IsSameFile(status, identity);
}

namespace {

// Removes `name`, elements below `folder` with neither "." nor "..", as itself, whatever it is now:
// a file, a link or a folder that is empty. Each folder on the way is opened without following a
// link, one at a time.
void RemoveByName(int folder, const std::string& name) {
  Descriptor walked;
  int current = folder;
  std::array<char, NAME_MAX + 1> element{};
  for (size_t start = 0;;) {
    const size_t end = std::min(name.find('/', start), name.size());
    const size_t length = end - start;
    if (length > NAME_MAX) return;
    std::memcpy(element.data(), name.data() + start, length);
    element[length] = '\0';
    if (end == name.size()) break;
    walked.Reset(Uninterrupted([&] {
      return openat(current, element.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (walked.Get() < 0) return;
    current = walked.Get();
    start = end + 1;
  }
  const auto remove = [&](int flags) {
    return Uninterrupted([&] { return unlinkat(current, element.data(), flags); });
  };
  if (remove(0) != 0 && errno != ENOENT) remove(AT_REMOVEDIR);
}

}  // namespace

bool MadeNames::Record(const char* below) noexcept {
  try {
    // One spelling for each name, so that a file opened to be created again is recorded once.
    std::string name;
    for (const char* element = below; *element != '\0';) {
      while (IsSeparator(*element)) ++element;
      const char* end = element;
      while (*end != '\0' && !IsSeparator(*end)) ++end;
      const std::string_view part(element, static_cast<size_t>(end - element));
      // A call below a private folder refuses "..", and makes nothing.
      if (part == "..") return true;
      if (!part.empty() && part != ".") {
        if (!name.empty()) name += '/';
        name += part;
      }
      element = end;
    }
    if (name.empty()) return true;
    const std::lock_guard lock(mutex_);
    // Room in the order first, so that a name in the set is always in the order too. A conversion
    // makes about as many names as a model has files.
    constexpr size_t kFirstRoom = 16;
    if (order_.size() == order_.capacity()) {
      order_.reserve(std::max(kFirstRoom, 2 * order_.size()));
    }
    const auto [recorded, isNew] = names_.insert(std::move(name));
    if (isNew) order_.push_back(&*recorded);
    return true;
  } catch (const std::exception&) {
    errno = ENOMEM;
    return false;
  }
}

void MadeNames::RemoveFrom(int folder) const {
  const std::lock_guard lock(mutex_);
  for (auto name = order_.rbegin(); name != order_.rend(); ++name) RemoveByName(folder, **name);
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
