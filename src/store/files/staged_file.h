#pragma once

#include <optional>
#include <string>

#include "zr/store/file_system.h"
#include "zr/store/path.h"

namespace ZR::Store {

// A file that the system writes for its user at `target`, and that keeps what the file there is.
//
// A link at the target is followed to the file that it names, which is replaced, so that the link
// stays a link. That file takes the new one's place only once the new one is whole: the new one is
// written under a new name in the same folder, flushed to the device, and renamed over it as the
// last step. Until then the old file holds what it held, and nobody finds part of the new one
// there. The new file has the old one's permissions and access ACL, and its owner and group as far
// as the process may give them, less a set-id bit whose owner or group it could not give. Where it
// can't set the ACL, the owning group gets no more than the ACL gave it; where it can't keep the
// group, the new one gets no more than the old file gave both its group and everybody else. Until
// the new file has all of this, nobody but the process's user may open it. A file that was not
// there gets what any new file in its folder gets: the permissions that the umask leaves, the
// folder's default ACL and the group that the folder gives, as a file made there for the question
// shows. A whole file written somewhere else keeps nothing of what it was made with there, where
// somebody else may have chosen it, and where that question has no answer it stays where it is.
//
// A device or a FIFO is written in place (a socket can't be opened), as is a file whose folder
// refuses this process the new name or the rename but lets it write the file, and a file that is
// mounted at its name. Such a file is opened without following a link, and only if it is still the
// one that was looked at. Create empties it at once; a commit that copies a whole file into it
// empties it only once the copy is ready to be written. A target that the process may not write,
// or that is a directory, is refused, and stays as it was.
//
// The folder of the file that the target names is held (FileSystem::OpenFolder) from the first
// look to the last step, so every step reaches the folder that was looked at, even where others
// may rename it or the names on the way to it. That folder, and the folder of each link's target,
// is reached one name at a time. In a shared folder, whose sticky bit lets others make names in it
// but take away only their own, a link, on the way to the target or at it, is followed and a file
// is written or replaced only where it belongs to the process's user or to the folder's owner,
// whoever the process is. Otherwise the target is refused, and neither the link nor what it names
// changes.
//
// Where others may rename names beside the target, they may put another file at the name of the
// new one. So a file is given the old one's owner and mode, renamed, or copied from only while it
// is the one that was written: by its device and inode, reached without following a link.
//
// A staged file that was not committed is removed with this object.
class StagedFile {
 public:
  // Finds out what the target is, by its absolute path: another thread may change the current
  // directory meanwhile.
  StagedFile(FileSystem& fileSystem, const Path& target);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The file to write the new one into, open for writing. Null when the target is refused or the
  // file can't be opened. Throws Exception when it finds no free name.
  File* Create();

  // Flushes what was written to the device, unless the target is a device or a FIFO, and closes
  // the file, which stays as long as this object. False when some of it was lost.
  bool Close();

  // Puts the file, closed, in the target's place. False when that fails.
  bool Commit();

  // Puts `written`, a whole file that nobody has open and that the process may write, in the
  // target's place: by a rename where one can do it, and by a copy where the target is written in
  // place or lies on another volume. A link at `written` is not followed.
  bool CommitFrom(const Path& written);

  // Why the target could not be kept as it was, for a person: the old file's access list could not
  // be read. Empty where nothing of the sort stopped it.
  const std::string& Failure() const { return failure_; }

 private:
  enum class Way { Replace, InPlace, Refused };
  // Unlike: the written file can't be given what a new file at the target gets, or what the target
  // has, as where the volume refuses a change of mode or takes it and keeps its own, or would widen
  // it while it shows no access lists; a file made beside the target has it, and takes a copy.
  enum class Move { Done, Refused, OtherVolume, Unlike, Failed };

  // Finds the file that `path`, which is absolute, names, and holds its folder. Leaves the folder
  // null where a link on the way is refused or the folder can't be reached.
  void Resolve(Path path);
  Way ChooseWay() const;
  // As Create, but a file written in place keeps its bytes.
  File* Open();
  FileHandle CreateBeside();
  FileHandle OpenInPlace();
  // What a file is like that another is to be made like: its owner, group, mode and access list.
  struct Likeness {
    FileStatus status;
    AccessList list;
  };
  bool KeepWhatItWas(File& file);
  // What a file made in the folder gets: the staged file is made for the question, and removed
  // again while its name still names it. Nothing where the question can't be answered.
  std::optional<Likeness> AskWhatANewFileGets();
  // Removes the staged file while its name still names it. False where it is not removed: where
  // something else has its name, which is left as it is, or the removal failed.
  bool RemoveStaged();
  // Gives `file` the owner, group, mode and list of the one that `like` and `list` tell, as far as
  // the process may, and where it may not, no more than that file gave.
  bool GiveWhatItHas(File& file, const FileStatus& like, AccessList list);
  // The same but for the owner and group, which `file` keeps.
  bool GiveModeAndList(File& file, const FileStatus& like, AccessList list);
  // Whether `written` now has all that `newFile` has, given only its mode and list: false where it
  // has another owner or group, or its volume keeps a mode of its own.
  bool BecomeLikeANewFile(File& written, const Likeness& newFile);
  Move MoveOver(const Path& from);
  // Of `written`, open, which `identity` tells. It gets the mode and list that `newFile` has, where
  // the target was not there and it has the owner and group of `newFile` already, or what the
  // target had.
  Move Adopt(File& written, const FileStatus& identity, const std::optional<Likeness>& newFile);
  // Of the staged file, once it is closed.
  bool CopyInPlace();

  FileSystem& fileSystem_;
  // The folder of the file that the target names, held; null where the target is refused.
  FolderHandle folder_;
  // That file, below the folder's path, and what it was. It is the target itself, unless that is a
  // link.
  Path named_;
  FileStatus was_;
  Way way_ = Way::Refused;
  // Where the staged file is, while one is there, and which file it is.
  Path path_;
  uint32_t given_ = 0;  // the permissions that KeepWhatItWas gave it
  FileStatus staged_;
  FileHandle file_;
  std::string failure_;
};

}  // namespace ZR::Store
