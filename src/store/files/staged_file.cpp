#include "store/files/staged_file.h"

#include <fmt/core.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "store/files/access_list.h"
#include "store/files/shared_folders.h"
#include "store/files/unique_id.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

// How many names are tried before the folder is taken to hold every name that could be made.
constexpr int kNameAttempts = 100;

// As many as the system itself follows before it gives up on a chain of links.
constexpr int kMaxLinks = 40;

// The bits of the old mode that the staged file is made with: its owner's. Until the file has the
// old one's owner, group and ACL, its group is whichever the process or the folder gives it, which
// may not open it yet, nor may anybody else; and its set-id bits wait for its owner.
constexpr uint32_t kOwnerBits = 0700;
constexpr uint32_t kSetUserIdBit = 04000;
constexpr uint32_t kSetGroupIdBit = 02000;

// What a mode lets its group and everybody else do, in the bits of one third of it.
constexpr uint32_t kGroupShift = 3;

uint32_t GroupRights(uint32_t permissions) { return (permissions >> kGroupShift) & kAllRights; }
uint32_t OtherRights(uint32_t permissions) { return permissions & kAllRights; }

// Whether `permissions` let anybody but the owner do what `now` does not let them do.
bool LetsMoreIn(uint32_t now, uint32_t permissions) {
  constexpr uint32_t kOthersBits = (kAllRights << kGroupShift) | kAllRights;
  return (permissions & ~now & kOthersBits) != 0;
}

// The permissions, with the group given no more than `rights`.
uint32_t WithGroupLimited(uint32_t permissions, uint32_t rights) {
  return permissions & ~((kAllRights & ~rights) << kGroupShift);
}

// How often the removal of a file that was made is tried before it is left to the destructor.
constexpr int kRemoveAttempts = 2;

// How much of a file a copy reads at a time.
constexpr size_t kCopyPieceSize = 1 << 20;

// Whether a file that was opened or looked at is the one that `identity` was taken of.
bool IsSameFile(const FileStatus& status, const FileStatus& identity) {
  return status.device == identity.device && status.inode == identity.inode;
}

bool IsSameFile(File& file, const FileStatus& identity) {
  const std::optional<FileStatus> status = file.Status();
  return status && IsSameFile(*status, identity);
}

bool HaveOneOwner(const FileStatus& one, const FileStatus& other) {
  return one.owner == other.owner && one.group == other.group;
}

// Whether `file` has the owner and group of the one that `like` tells.
bool HasTheOwnerOf(File& file, const FileStatus& like) {
  const std::optional<FileStatus> status = file.Status();
  return status && HaveOneOwner(*status, like);
}

// Whether `file` has the owner, group and mode of the one that `like` tells: a volume may take a
// change of mode and keep what the file had.
bool HasTheOwnerAndModeOf(File& file, const FileStatus& like) {
  const std::optional<FileStatus> status = file.Status();
  return status && HaveOneOwner(*status, like) && status->permissions == like.permissions;
}

// Whether the name, whatever is there, is not a link and names that file.
bool StillNames(FileSystem& fileSystem, const Path& path, const FileStatus& identity) {
  try {
    return IsSameFile(fileSystem.Inspect(path), identity);
  } catch (const FileSystemError&) {
    return false;
  }
}

// A name that can't even be looked up is one that the file can't be made under either, and the
// caller that tries to is the one that reports it.
bool IsHeld(FileSystem& fileSystem, const Path& path) {
  try {
    return fileSystem.Inspect(path).kind != FileKind::Missing;
  } catch (const FileSystemError&) {
    return false;
  }
}

// Of a rename over a file that may still be written in place: a sticky folder lets only the owners
// of a file replace it, though others may write it, and a file that is mounted at its name can't
// be replaced by another.
bool KeepsItsPlace(std::error_code error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::device_or_resource_busy;
}

// Of a file that is open at position 0.
bool Empty(File& file) {
  const int64_t size = file.Size();
  return size == 0 || (size > 0 && file.SetEnd());
}

// Appends all of `from`, open at position 0, to `to`, which it empties first where `empty` says so:
// only once nothing else can fail before the writing.
bool Copy(File& from, File& to, bool empty) {
  const int64_t size = from.Size();
  if (size < 0) return false;
  std::vector<uint8_t> piece(std::min(static_cast<size_t>(size), kCopyPieceSize));
  if (empty && !Empty(to)) return false;
  for (auto left = static_cast<size_t>(size); left > 0;) {
    const size_t count = std::min(left, piece.size());
    if (from.Read(piece.data(), count) != count || to.Write(piece.data(), count) != count) {
      return false;
    }
    left -= count;
  }
  return true;
}

}  // namespace

StagedFile::StagedFile(FileSystem& fileSystem, const Path& target) : fileSystem_(fileSystem) {
  try {
    Resolve(target.Absolute());
    if (folder_ != nullptr) way_ = ChooseWay();
  } catch (const FileSystemError&) {
    folder_.reset();  // What can't be looked up can't be written either; the caller reports it.
  }
}

void StagedFile::Resolve(Path path) {
  const uint32_t user = fileSystem_.UserId();
  // The folder part is walked one name at a time, and every link in it is judged as one at the
  // name is.
  FolderHandle folder = fileSystem_.OpenFolder(path.ParentPath());
  for (int link = 0; link <= kMaxLinks; ++link) {
    if (folder == nullptr) return;
    Path named = folder->GetPath() / path.Filename();
    const FileStatus status = fileSystem_.Inspect(named);
    if (status.kind != FileKind::Link) {
      folder_ = std::move(folder);
      named_ = std::move(named);
      was_ = status;
      return;
    }
    // A link that somebody else put there may name any file of the process's user.
    if (!IsTrusted(folder->Status(), status.owner, user)) return;
    // A relative link is relative to the folder that it stands in, which is let go of only once the
    // next one is open: it is reached from there, wherever that folder is now.
    path = folder->GetPath() / fileSystem_.ReadLink(named);
    folder = fileSystem_.OpenFolder(path.ParentPath());
  }
  throw FileSystemError("symlink_status", path,
                        std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

StagedFile::~StagedFile() {
  file_.reset();
  if (path_.IsEmpty()) return;
  try {
    fileSystem_.Remove(path_);
  } catch (const std::exception&) {
    // Whatever stopped the writing is the failure to report.
  }
}

StagedFile::Way StagedFile::ChooseWay() const {
  if (was_.kind == FileKind::Missing) return Way::Replace;
  if (was_.kind == FileKind::Directory || !fileSystem_.MayWrite(named_)) return Way::Refused;
  // Somebody else's file in a shared folder is neither written into nor replaced, whoever the
  // process is: the new file would be theirs to change, or take their owner and mode.
  if (!IsTrusted(folder_->Status(), was_.owner, fileSystem_.UserId())) return Way::Refused;
  return was_.kind == FileKind::Special ? Way::InPlace : Way::Replace;
}

File* StagedFile::Create() {
  File* const file = Open();
  if (file != nullptr && way_ == Way::InPlace && !Empty(*file)) file_.reset();
  return file_.get();
}

File* StagedFile::Open() {
  if (way_ == Way::Replace) {
    file_ = CreateBeside();
    // A folder that lets others make no file in it may still let them write one that is there.
    const bool refused = file_ == nullptr && path_.IsEmpty() && was_.kind == FileKind::Regular &&
                         !fileSystem_.MayWrite(folder_->GetPath());
    if (refused) way_ = Way::InPlace;
  }
  if (way_ == Way::InPlace) file_ = OpenInPlace();
  return file_.get();
}

FileHandle StagedFile::CreateBeside() {
  const uint32_t permissions =
      was_.kind == FileKind::Missing ? kNewFilePermissions : was_.permissions & kOwnerBits;
  Path path;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path = folder_->GetPath() / (RandomIdText() + ".writing");
    FileHandle file = fileSystem_.NewFile(path);
    if (file->CreateNew(permissions) == FileState::OpenForWrite) {
      path_ = std::move(path);
      // Others who may rename names in the folder may put another file at this name.
      const std::optional<FileStatus> made = file->Status();
      if (!made) return nullptr;
      staged_ = *made;
      return KeepWhatItWas(*file) ? std::move(file) : nullptr;
    }
    // A file that holds the name already is somebody's, and must neither be emptied nor removed.
    if (!IsHeld(fileSystem_, path)) return nullptr;
  }
  throw Exception("Could not create: " + path.ToUtf8());
}

FileHandle StagedFile::OpenInPlace() {
  FileHandle file = fileSystem_.NewFile(named_);
  // Not by creating it, which a sticky folder may refuse for a file that is there but not ours, nor
  // through a link that was put at the name since it was looked at.
  if (file->OpenExistingForWrite() != FileState::OpenForWrite) return nullptr;
  // Nor is it another file that was put there meanwhile.
  return IsSameFile(*file, was_) ? std::move(file) : nullptr;
}

bool StagedFile::KeepWhatItWas(File& file) {
  if (was_.kind == FileKind::Missing) return true;
  AccessList list;
  try {
    list = fileSystem_.ReadAccessList(named_);
  } catch (const FileSystemError& error) {
    // Nobody could tell whom the new file may let in.
    failure_ = fmt::format("Unable to read the access list of '{}': {}.", named_.ToUtf8(),
                           error.code().message());
    return false;
  }
  return GiveWhatItHas(file, was_, std::move(list));
}

std::optional<StagedFile::Likeness> StagedFile::AskWhatANewFileGets() {
  // The staged file is made as any new file in the folder is, and is what the folder answers.
  if (CreateBeside() == nullptr) return std::nullopt;
  std::optional<Likeness> answer;
  try {
    answer = Likeness{staged_, fileSystem_.ReadAccessList(path_)};
  } catch (const FileSystemError&) {
    // What nobody could tell is not taken for nothing to let in.
  }
  // The list that was read is that file's only if the name still names it after the reading.
  if (!RemoveStaged()) return std::nullopt;
  return answer;
}

bool StagedFile::RemoveStaged() {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    try {
      if (!IsSameFile(fileSystem_.Inspect(path_), staged_)) {
        // What has the name now is somebody else's, and stays.
        path_ = {};
        return false;
      }
      fileSystem_.Remove(path_);
      path_ = {};
      return true;
    } catch (const FileSystemError&) {
      // Tried again; once more, at worst, by the destructor.
    }
  }
  return false;
}

bool StagedFile::GiveWhatItHas(File& file, const FileStatus& like, AccessList list) {
  // A file that has the owner and group already is not given them again: a volume that shows every
  // file as one user's would give it to that user on its own side. Giving a file away clears its
  // set-id bits, so the permissions come after.
  const std::optional<FileStatus> now = file.Status();
  if (!now) return false;
  const bool given = HaveOneOwner(*now, like) || file.SetOwner(like.owner, like.group);
  return given && GiveModeAndList(file, like, std::move(list));
}

bool StagedFile::BecomeLikeANewFile(File& written, const Likeness& newFile) {
  // The written file is not given an owner: it has the one that the volume gives what the user
  // makes, as the new file has, unless the folders give different groups. A volume that shows every
  // file as one user's would give it to that user on its own side, where the user's files are the
  // user's.
  return HasTheOwnerOf(written, newFile.status) &&
         GiveModeAndList(written, newFile.status, newFile.list) &&
         HasTheOwnerAndModeOf(written, newFile.status);
}

bool StagedFile::GiveModeAndList(File& file, const FileStatus& like, AccessList list) {
  const std::optional<FileStatus> now = file.Status();
  if (!now) return false;
  // A set-id bit would run the file as whoever the process is, not as the one who set it: as a
  // copy does, the new file keeps it only with the owner or the group that it stood for.
  uint32_t permissions = like.permissions;
  if (now->owner != like.owner) permissions &= ~kSetUserIdBit;
  if (now->group != like.group) permissions &= ~kSetGroupIdBit;
  // The rights of the old group are not for whichever group the file has instead: that one gets
  // no more than the old file gave its group and everybody else alike.
  uint32_t groupRights = kAllRights;
  if (now->group != like.group) {
    groupRights = GroupRights(like.permissions) & OtherRights(like.permissions);
  }

  if (list.IsEmpty()) {
    // The new file may have been given a list by its folder, which the old one did not have.
    if (!file.SetAccessList(list)) return false;
  } else {
    // The permissions come after the list, as they set its mask: to the group bits of the old mode,
    // which are the old mask.
    if (LimitOwningGroup(list, groupRights) && file.SetAccessList(list)) {
      given_ = permissions;
      return file.SetPermissions(given_);
    }
    // Without the list, the group bits, which are its mask, would give the owning group what the
    // list gave only to the users and groups that it names.
    groupRights &= OwningGroupRights(list).value_or(0);
  }
  given_ = WithGroupLimited(permissions, groupRights);
  return file.SetPermissions(given_);
}

bool StagedFile::Close() {
  if (file_ == nullptr) return false;
  // Writing takes the set-id bits from a file unless the process has the right to keep them, as
  // root has, so the new file gets them back once it is written.
  const bool kept = way_ != Way::Replace || (given_ & (kSetUserIdBit | kSetGroupIdBit)) == 0 ||
                    file_->SetPermissions(given_);
  // A device or a FIFO holds nothing that could be synced.
  const bool synced = was_.kind == FileKind::Special || file_->Flush();
  return file_->Close() && synced && kept;
}

bool StagedFile::Commit() {
  if (way_ == Way::InPlace) return true;
  if (way_ == Way::Refused || path_.IsEmpty()) return false;
  // Only the file that was written takes the target's place, or is copied into it.
  if (!StillNames(fileSystem_, path_, staged_)) return false;
  switch (MoveOver(path_)) {
    case Move::Done: path_ = {}; return true;
    case Move::Refused: return CopyInPlace();
    default: return false;
  }
}

bool StagedFile::CommitFrom(const Path& written) {
  if (way_ == Way::Refused) return false;
  // Where there is no file to keep, the written one gets nothing of what it was made with where it
  // was written, whoever made that folder, but what any new file in the target's folder gets. That
  // is asked first, so that no more files are open at once than a copy has.
  std::optional<Likeness> newFile;
  if (way_ == Way::Replace && was_.kind == FileKind::Missing) {
    newFile = AskWhatANewFileGets();
    if (!newFile) return false;
  }
  // The file that is given the target's owner and mode, renamed or copied from is the one that is
  // open here, and has the name until it is renamed.
  const FileHandle file = fileSystem_.NewFile(written);
  if (file->OpenExistingForWrite() != FileState::OpenForWrite) return false;
  const std::optional<FileStatus> identity = file->Status();
  // A FIFO or a device that was put at the name holds no whole file, and takes no place.
  if (!identity || identity->kind != FileKind::Regular) return false;
  if (way_ == Way::Replace) {
    switch (Adopt(*file, *identity, newFile)) {
      case Move::Done: return true;
      case Move::Refused: way_ = Way::InPlace; break;
      case Move::OtherVolume:
      case Move::Unlike: break;
      case Move::Failed: return false;
    }
  }
  File* const target = Open();
  return target != nullptr && Copy(*file, *target, way_ == Way::InPlace) && Close() && Commit();
}

StagedFile::Move StagedFile::MoveOver(const Path& from) {
  const std::error_code error = fileSystem_.Replace(from, named_);
  if (!error) {
    // The new file is in place, and a failure now would be reported with it there. At worst, a
    // power cut brings back the old file, whole.
    fileSystem_.SyncDirectory(folder_->GetPath());
    return Move::Done;
  }
  if (error == std::errc::cross_device_link) return Move::OtherVolume;
  return KeepsItsPlace(error) && was_.kind == FileKind::Regular ? Move::Refused : Move::Failed;
}

StagedFile::Move StagedFile::Adopt(File& written, const FileStatus& identity,
                                   const std::optional<Likeness>& newFile) {
  // A list that the written file got where it was written, and that its volume doesn't show, can't
  // be taken away, and a wider mode widens its mask too: whom it names would be let in.
  const uint32_t permissions = newFile ? newFile->status.permissions : was_.permissions;
  if (LetsMoreIn(identity.permissions, permissions) && !written.ShowsAccessLists()) {
    return Move::Unlike;
  }
  if (newFile) {
    if (!BecomeLikeANewFile(written, *newFile)) return Move::Unlike;
  } else if (!KeepWhatItWas(written)) {
    return Move::Failed;
  }
  if (!written.Flush()) return Move::Failed;
  // Its name may have been given to another file since it was opened.
  if (!StillNames(fileSystem_, written.GetPath(), identity)) return Move::Failed;
  return MoveOver(written.GetPath());
}

bool StagedFile::CopyInPlace() {
  way_ = Way::InPlace;
  const FileHandle from = fileSystem_.NewFile(path_);
  if (from->OpenExistingForWrite() != FileState::OpenForWrite || !IsSameFile(*from, staged_)) {
    return false;
  }
  File* const file = Open();
  return file != nullptr && Copy(*from, *file, /*empty=*/true) && Close();
}

}  // namespace ZR::Store
