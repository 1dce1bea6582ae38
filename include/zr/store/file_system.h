#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "zr/store/file.h"
#include "zr/store/path.h"

namespace ZR::Store {

// A query or a removal that the operating system could not carry out. what() reads:
//   remove: Directory not empty: "/models/a"
class FileSystemError : public std::filesystem::filesystem_error {
 public:
  FileSystemError(const std::string& operation, const Path& path, std::error_code code);

  const char* what() const noexcept override { return message_.what(); }

 private:
  std::runtime_error message_;  // Unlike a string, it is copied without throwing.
};

// A directory that a FileSystem holds open. While it lives, the file system reaches every path
// whose elements begin with those of GetPath() through it, never again through the names on the
// way: a folder that is moved meanwhile takes these paths along, and one that is put in its place
// is not reached by them. The paths are matched by their text, so a caller writes them as GetPath()
// is written, without "." or ".." or another way to the same folder.
class Folder {
 public:
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Lets go of the folder, and of the paths below it.
  virtual ~Folder() = default;

  // The path by which it was reached, made absolute.
  const Path& GetPath() const { return path_; }
  // What it was when it was opened: its device and inode tell it from any folder that has its
  // name later.
  const FileStatus& Status() const { return status_; }

 protected:
  Folder(Path path, const FileStatus& status) : path_(std::move(path)), status_(status) {}

 private:
  Path path_;
  FileStatus status_;
};

// Owns a Folder, and so holds it.
using FolderHandle = std::unique_ptr<Folder>;

// The store's only way to files and directories. A missing path is an answer, not an error.
class FileSystem {
 public:
  // The operating system's. It lives as long as the process, and any thread may use it.
  static FileSystem& Default();
  static FileSystem& OrDefault(FileSystem* fileSystem) {
    return fileSystem != nullptr ? *fileSystem : Default();
  }

  virtual ~FileSystem() = default;

  // A closed file with the given path, made absolute.
  virtual FileHandle NewFile(const Path& path) = 0;
  // A closed file with no path yet.
  virtual FileHandle NewEmptyFile() = 0;

  // Drops "." and resolves "..", except after a link to a directory, whose parent the text does not
  // tell. A ".." with no name before it is dropped. Throws as the queries below do.
  virtual Path Normalize(const Path& path) = 0;

  // These throw FileSystemError when the answer can't be had. All but IsSymlink, Inspect and
  // ReadLink follow links.
  virtual bool Exists(const Path& path) = 0;
  virtual bool IsDirectory(const Path& path) = 0;
  virtual bool IsRegularFile(const Path& path) = 0;
  virtual bool IsSymlink(const Path& path) = 0;
  // Whether a directory has no entries. Throws FileSystemError for anything but a directory.
  virtual bool IsEmpty(const Path& directory) = 0;
  // What is at the path itself: a link there is not followed.
  virtual FileStatus Inspect(const Path& path) = 0;
  // The text of a link, which a relative one has relative to the link's folder.
  virtual Path ReadLink(const Path& link) = 0;

  // Whether this process may write to the file or directory, by its effective ids. False for a
  // missing path, and when the answer can't be had.
  virtual bool MayWrite(const Path& path) = 0;
  // The user whose rights this process has: its effective user id.
  virtual uint32_t UserId() = 0;
  // The access ACL of the file at the path itself, not following a link. Empty when it has none, or
  // when its volume keeps none. Throws FileSystemError when it can't be read.
  virtual AccessList ReadAccessList(const Path& path) = 0;

  // Appends `directory` joined with each of its entries, in no particular order. False on failure.
  virtual bool List(const Path& directory, std::vector<Path>& entries) = 0;

  // Removes a path and all below it. What is below a directory is reached through the directory,
  // and no link is followed. The directory's name is removed only while it still names the
  // directory that was emptied, so one that was moved meanwhile is left empty where it is now.
  // In and below a folder that CreatePrivateFolder made, only what was made there goes, each while
  // its name still names it; whatever else is there stays, with the folders that hold it. False
  // when nothing was there, or on failure.
  virtual bool RemoveAll(const Path& path) = 0;
  // Removes a file, a link or an empty directory. False when nothing was there; a failure throws
  // FileSystemError.
  virtual bool Remove(const Path& path) = 0;
  // Replaces a file at `to`, and moves a file between volumes too. False on failure.
  virtual bool Rename(const Path& from, const Path& to) = 0;
  // Renames `from` over `to` in one step, which can't cross volumes. Gives the system's reason for
  // a failure.
  virtual std::error_code Replace(const Path& from, const Path& to) = 0;
  // Waits until the directory's entries, as its latest renames left them, are on the device. False
  // on failure.
  virtual bool SyncDirectory(const Path& directory) = 0;

  // False when the path exists already or can't be created. Throws as Exists does.
  virtual bool CreateDirectory(const Path& path) = 0;
  // The directory at `path`, reached one name at a time, and held. An absolute path is walked from
  // the root; a relative one from the current directory itself, which is opened once, so that the
  // walk starts in the folder that the process is in, whatever its name is by then. The folder's
  // path is `path` made absolute, with the current directory's path as the system gives it then,
  // in normal form. A link on the way, and one that a link names in turn, is followed only where
  // the folder that it stands in lets it be trusted (see IsTrusted): in a sticky folder that others
  // may write, only a link that belongs to the process's user or to the folder's owner. Below the
  // folder, links are followed as the system follows them. Null where it can't be reached, or a
  // link on the way is refused. A folder that is held already, named by an absolute path, is
  // shared, not opened again.
  virtual FolderHandle OpenFolder(const Path& path) = 0;
  // Makes the directory `name`, a single element, in `parent`, where nothing has the name yet, not
  // even a link, and holds it. Only this process's user may enter or list it, and below it no link
  // is followed at all: what was made must be, once opened, an empty directory of the process's
  // user that neither its group nor others may enter, as mkdir makes one under any umask, which is
  // then given the mode 0700, or 02700 where a set-group-id folder passes its group on to it. On a
  // volume that keeps owners and modes but makes every folder with an open mode of its own, an
  // empty folder of the user's with the owner, group and mode that a folder made beside it for the
  // question comes back with is given that mode too. A volume that keeps no owner or mode gives
  // each folder its own, whatever its kind: where the folder is not that, a file made beside it for
  // the question, and removed again, shows what the volume keeps, and where it keeps neither, a
  // folder with the owner and group that the volume gave that file is taken as it is, as nothing
  // more private can be had. Null where no folder is held, with `error` saying why:
  // std::errc::file_exists where the name was taken, or stopped naming what was made, or names a
  // folder that holds something; a PrivateFolderError where the folder at the name is refused; the
  // system's reason where nothing could be made, opened, read or asked. What was made and is not
  // held is taken away again, while its name still names it; a folder that was put at the name
  // since is left as it is. Below the folder only what was made there is used, while its name
  // still names it: any other name is missing, but to a call that makes it, which makes it
  // exclusively, and what is made there lets nobody but the user in.
  virtual FolderHandle CreatePrivateFolder(const Folder& parent, const Path& name,
                                           std::error_code& error) = 0;
  // The same, with every missing parent.
  virtual bool CreateDirectories(const Path& path) = 0;
};

// Why CreatePrivateFolder refused the folder that it found at the name.
enum class PrivateFolderError {
  // It belongs to another user, on a volume that keeps owners, or has another owner or group than
  // the volume gives what the user makes, on one that keeps none.
  NotTheUsers = 1,
  // It is the user's, but its mode lets others in and can't be made 0700.
  NotPrivate,
};
std::error_code make_error_code(PrivateFolderError error);

// Removes the files of a model, a previous digest too, and then their directory unless it holds
// anything else. A model that is a single file, such as a bundle, is removed as one. True when
// anything was removed.
bool RemoveModelDirectory(FileSystem& fileSystem, const Path& directory);

}  // namespace ZR::Store

template <>
struct std::is_error_code_enum<ZR::Store::PrivateFolderError> : std::true_type {};
