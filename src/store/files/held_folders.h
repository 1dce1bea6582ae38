#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/files/folder_steps.h"
#include "store/files/private_folder.h"
#include "zr/store/file_system.h"

// The folders that the operating system's FileSystem holds open, and the way to a path through
// them. A path is matched, element by element, to the held folder with the longest path that begins
// it, the latest among equals, and reached through that folder's descriptor with the *at calls; a
// path below no held folder is reached by its text, as the system's plain calls reach it. Any
// thread may hold, let go and look.
//
// Below a private folder no link is followed, at any element: a call that would follow one fails
// with ELOOP, as on a loop of links, and ".." fails with EXDEV, as where openat2 keeps a walk
// beneath its folder.

namespace ZR::Store {

enum class FolderKind {
  // Reached by OpenFolder: below it, links are followed as the system follows them.
  Opened,
  // Made by CreatePrivateFolder, or reached below such a folder: below it, no link is followed at
  // all, and ".." is refused.
  Private,
};

// An open descriptor of a held folder, which closes itself. A folder, the folders made in it and
// the places found through them share it, so that none of them needs a descriptor of its own.
class HeldDescriptor {
 public:
  explicit HeldDescriptor(int descriptor) : descriptor_(descriptor) {}
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;
  ~HeldDescriptor();

  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};
using SharedDescriptor = std::shared_ptr<const HeldDescriptor>;

// The names that the file system made in a private folder and below it, relative to it, in the
// order in which they were made: files opened to be created, folders, and whatever was renamed into
// it, each with what it was made as. Below the folder only these are used,
// and each only while its name still names what was made; and the folder's removal goes by them
// alone, as a volume may serve a folder's listing from a cache that it read while the folder was
// empty, even to a descriptor opened later, and whatever else is there was not made here. A name is
// recorded before it is made, so that running out of memory leaves nothing made that is not
// recorded, and what it was made as is set once the call that made it returns; only recording
// allocates. One spelling is kept for each name, and a name is looked up by it. Any thread may
// record, look up and remove.
class MadeNames {
 public:
  // What a name was made as: its device and inode, its type, and when it was born where the volume
  // tells, as the number of an inode that is freed may be given to the next file made. Not its
  // owner, which a file made there may be given before it takes another's place.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
    std::optional<std::pair<int64_t, uint32_t>> born;

    bool Is(const Identity& other) const {
      return device == other.device && inode == other.inode && type == other.type &&
             (!born || !other.born || *born == *other.born);
    }
  };

  // For the folder whose path has the text `key`.
  explicit MadeNames(std::string key) : key_(std::move(key)) {}

  const std::string& Key() const { return key_; }
  // Records `below`, a path relative to the folder, once. False, with errno ENOMEM, where it can't
  // be recorded.
  bool Record(std::string_view below) noexcept;
  // Records, before `from` is renamed to `to`, both below the folder, the name below `to` of each
  // name made below `from`.
  bool RecordMove(std::string_view from, std::string_view to) noexcept;
  // What `below`, recorded, was just made as, or was renamed to it from outside the folder.
  void SetMade(std::string_view below, const Identity& identity) noexcept;
  // After a rename of `from` to `to` that RecordMove prepared: `to` is what `from` was, which was
  // `identity`, and each name below it what the name below `from` was; those below `from` are gone.
  void Moved(std::string_view from, std::string_view to, const Identity& identity) noexcept;
  // `below` and every name below it are gone: removed, or renamed out of the folder.
  void SetGone(std::string_view below) noexcept;
  // What `below` was made as, while it is there as far as the record knows; none for a name that
  // was not made, or is gone.
  std::optional<Identity> MadeAs(std::string_view below) const noexcept;
  // Removes each name made below `below`, or each of all for an empty `below`, from `folder`, the
  // descriptor of what `below` names, the latest first, so that what was made in a folder goes
  // before it; each only while it still names what was made, and without following a link. What
  // can't be removed, and whatever has a name by now that was not made, is left as it is.
  void RemoveFrom(int folder, std::string_view below = {}) noexcept;

 private:
  struct Made {
    Identity identity{};
    bool isThere = false;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>()(name);
    }
  };
  using Table = std::unordered_map<std::string, Made, NameHash, std::equal_to<>>;

  bool RecordLocked(std::string name);
  const Made* FindLocked(std::string_view spelled) const;
  Made* FindLocked(std::string_view spelled);
  bool RemoveLocked(int folder, std::string_view name, size_t skipped);

  std::string key_;
  mutable std::mutex mutex_;
  Table names_;
  std::vector<Table::value_type*> order_;
};
using SharedMadeNames = std::shared_ptr<MadeNames>;

// A held folder. While it lives, every path below its path is reached through its descriptor.
class OsFolder final : public Folder {
 public:
  // Only a folder that CreatePrivateFolder made has a `parent`: the descriptor of the folder that
  // holds its name `name`. It records what is made in it and below it, and a folder found below it
  // shares that record, `made`.
  OsFolder(Path path, const struct stat& status, SharedDescriptor descriptor, FolderKind kind,
           SharedDescriptor parent = {}, std::string name = {}, SharedMadeNames made = {});
  ~OsFolder() override;

  int Descriptor() const { return descriptor_->Get(); }
  const SharedDescriptor& Shared() const { return descriptor_; }
  FolderKind Kind() const { return kind_; }
  const SharedDescriptor& Parent() const { return parent_; }
  const std::string& Name() const { return name_; }
  // What was made in and below the folder that CreatePrivateFolder made, which is this one or holds
  // it; null for any other.
  const SharedMadeNames& Made() const { return made_; }
  // The text of its path, which the table matches by elements, and their number.
  const std::string& Key() const { return key_; }
  size_t ElementCount() const { return elementCount_; }

 private:
  SharedDescriptor descriptor_;
  FolderKind kind_;
  SharedDescriptor parent_;
  std::string name_;
  SharedMadeNames made_;
  std::string key_;
  size_t elementCount_;
};

// What a path names: a thing, or the name in its folder. They differ only for the path of a held
// folder itself, whose thing is the descriptor and whose name stands in the folder above.
enum class Reach { Thing, Name };

// Where a path is, as the *at calls take it: a name relative to a directory. It shares the
// descriptors that it found for as long as it lives, so a held folder that lets go meanwhile
// doesn't take them away. Finding it allocates nothing, and opens a descriptor only for a walk
// below a private folder; a relative path costs a reading of the current directory only while
// folders are held.
class Place {
 public:
  Place(const Path& path, Reach reach);
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place();

  // AT_FDCWD for a path below no held folder, whose name is then its whole text.
  int Directory() const;
  const char* Name() const { return name_; }
  bool IsHeld() const { return walked_ >= 0 || directory_ != nullptr; }
  // False below a private folder, where no link may be followed, not even the last element.
  bool FollowsLinks() const { return followsLinks_; }
  // For the name of a held folder's own path: the folder's descriptor, and what it is, which the
  // name must still name for it to be removed.
  int HeldDescriptor() const { return held_ != nullptr ? held_->Get() : -1; }
  const std::optional<std::pair<dev_t, ino_t>>& Identity() const { return identity_; }
  // The held folder's descriptor that Directory() gives, unless a walk below a private folder
  // went on from it.
  const SharedDescriptor& HeldDirectory() const { return directory_; }
  // The folder that a walk below a private folder ended in, or -1.
  int Walked() const { return walked_; }
  // The names made in the folder that CreatePrivateFolder made and that holds the place or is it,
  // and the place's path relative to that folder, empty for the folder itself. Null for any other
  // place.
  const SharedMadeNames& Made() const { return made_; }
  const char* MadeName() const { return madeName_; }

  // The errno of a walk that failed: then every call below fails with it.
  int Error() const { return error_; }

 private:
  void WalkBelowPrivate(const char* rest);
  // The names made in the folder that CreatePrivateFolder made, as `folder`, which the place was
  // found through, shares them, and the rest of `text` below it.
  void FindMadeNames(const OsFolder* folder, const char* text);

  SharedDescriptor directory_;
  int walked_ = -1;  // The folder that a walk below a private folder ended in, which it owns.
  const char* name_ = nullptr;
  bool followsLinks_ = true;
  SharedDescriptor held_;
  std::optional<std::pair<dev_t, ino_t>> identity_;
  SharedMadeNames made_;
  const char* madeName_ = nullptr;
  int error_ = 0;
  Path absolute_;  // Only for a path that was given relative.
  std::array<char, NAME_MAX + 1> ownName_ = {};
};

// The mode that what is made below a private folder is given: nobody but the user may enter it,
// whatever the umask says, and a default access list in the folder gives it a mask of nothing, so
// that nobody whom the list names gets in either.
mode_t PrivateMode(mode_t mode);

// The system calls on a place. Each returns what the system call returns, with errno set; below a
// private folder, one that would follow a link at the last element fails with ELOOP in its place.
// Those that may make a name below a private folder record it first, and fail with ENOMEM where
// it can't be recorded.
//
// Below a private folder only what was made there is used, while its name still names it: any
// other name is missing (ENOENT) to all but a call that makes it, which makes it exclusively and
// never replaces what is there (EEXIST). OpenAt opens a file that was made again without making or
// emptying it, and without waiting on whatever is found at its name: another file there fails the
// call with EEXIST, one that is gone is made again where the call may make it, and O_TRUNC empties
// it once it is known. What is made there is given the asked mode less the group's and others'
// bits.
int OpenAt(const Place& place, int flags, mode_t mode = 0);
int StatAt(const Place& place, struct stat& status, bool followLinks);
ssize_t ReadLinkAt(const Place& place, char* buffer, size_t size);
int AccessAt(const Place& place, int mode);
int UnlinkAt(const Place& place, int flags);
int RenameAt(const Place& from, const Place& to);
int MakeDirectoryAt(const Place& place, mode_t mode);

// Whether the name of `place` names the thing with `identity`, by its device and inode.
bool NamesTheSame(const Place& place, std::pair<dev_t, ino_t> identity);

// The entries of `directory`, an open descriptor of it, below it removed; subfolders are reached
// relative to their parent without following a link. Allocates nothing. False on failure.
bool EmptyDirectory(int directory);

// The held folder that OpenFolder reaches, or null.
FolderHandle OpenHeldFolder(const Path& path, FolderSteps& steps);

}  // namespace ZR::Store
