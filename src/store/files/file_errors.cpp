/*
 * Turns failures of file operations into exceptions that name a path. The Throw functions word the
 * message and end in ReportAndThrow, while the OrThrow functions run one operation and call the
 * matching Throw function when it fails. Overloads without a name pass on the file's own path.
 */
#include "store/files/file_errors.h"

#include <fmt/core.h>

#include "store/files/staged_file.h"
#include "zr/store/exception.h"

namespace ZR::Store {

// The sink is told first, as nothing after the throw would run. A null sink only skips the
// message; the exception is thrown either way.
void ReportAndThrow(MessageSink* sink, const std::string& text) {
  if (sink != nullptr) sink->Message(text.c_str());
  throw Exception(text);
}

void ThrowFileCorrupt(MessageSink* sink, const Path& path) {
  ReportAndThrow(sink, "File corrupt: " + path.ToUtf8());
}

void ThrowUnableToOpen(MessageSink* sink, const Path& path) {
  ReportAndThrow(sink, "Unable to open file: " + path.ToUtf8());
}

void ThrowUnableToRemove(MessageSink* sink, const Path& path) {
  ReportAndThrow(sink, "Unable to remove: " + path.ToUtf8());
}

void ThrowUnableToRename(MessageSink* sink, const Path& path) {
  ReportAndThrow(sink, "Unable to rename: " + path.ToUtf8());
}

void ThrowUnableToWrite(MessageSink* sink, const Path& path) {
  ReportAndThrow(sink, "Unable to write data: " + path.ToUtf8());
}

void ThrowUnexpectedCode(MessageSink* sink, const Path& path) {
  ReportAndThrow(sink, "Unexpected code: " + path.ToUtf8());
}

void ThrowVersionMismatched(MessageSink* sink, const Path& path, uint32_t expected,
                            uint32_t actual) {
  ReportAndThrow(sink, fmt::format("Version mismatched: {}; Expected {}; Actual {}", path.CStr(),
                                   expected, actual));
}

bool RemoveOrThrow(FileSystem& fileSystem, const Path& path, MessageSink* sink) {
  try {
    // A false result, for a path with nothing to remove, is passed on and is no error. Only
    // FileSystemError is translated; other exceptions leave as they are.
    return fileSystem.Remove(path);
  } catch (const FileSystemError&) {
    ThrowUnableToRemove(sink, path);
  }
}

void CreateOrThrow(File& file, MessageSink* sink) { CreateOrThrow(file, file.GetPath(), sink); }

void WriteOrThrow(File& file, ByteSpan bytes, MessageSink* sink) {
  WriteOrThrow(file, bytes, file.GetPath(), sink);
}

void CloseOrThrow(File& file, MessageSink* sink) { CloseOrThrow(file, file.GetPath(), sink); }

void CreateOrThrow(File& file, const Path& name, MessageSink* sink) {
  if (file.OpenForWrite(/*create=*/true, /*truncate=*/true) != FileState::OpenForWrite) {
    ThrowUnableToOpen(sink, name);
  }
}

void WriteOrThrow(File& file, ByteSpan bytes, const Path& name, MessageSink* sink) {
  // A short write counts as a failure, even if some bytes reached the file. An empty span passes,
  // as Write returns 0 for it.
  if (file.Write(bytes.data(), bytes.size()) != bytes.size()) ThrowUnableToWrite(sink, name);
}

void CloseOrThrow(File& file, const Path& name, MessageSink* sink) {
  // Close returns true for a file that isn't open, so a second call does not throw.
  if (!file.Close()) ThrowUnableToWrite(sink, name);
}

File& CreateOrThrow(StagedFile& staged, const Path& name, MessageSink* sink) {
  File* const file = staged.Create();
  // ThrowUnableToOpen never returns, which is why the pointer can be dereferenced below without
  // another test.
  if (file == nullptr) ThrowUnableToOpen(sink, name);
  return *file;
}

void CloseOrThrow(StagedFile& staged, const Path& name, MessageSink* sink) {
  if (!staged.Close()) ThrowUnableToWrite(sink, name);
}

}  // namespace ZR::Store
