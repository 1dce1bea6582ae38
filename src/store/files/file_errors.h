#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "zr/base/message_sink.h"
#include "zr/store/file.h"
#include "zr/store/file_system.h"
#include "zr/store/path.h"

// How the store reports trouble with files. Every `sink` here may be null.

namespace ZR::Store {

class StagedFile;

// Sends `text` to the sink and throws it as an Exception.
[[noreturn]] void ReportAndThrow(MessageSink* sink, const std::string& text);

// ReportAndThrow with the text above each, followed by the path.

// "File corrupt: "
[[noreturn]] void ThrowFileCorrupt(MessageSink* sink, const Path& path);
// "Unable to open file: "
[[noreturn]] void ThrowUnableToOpen(MessageSink* sink, const Path& path);
// "Unable to remove: "
[[noreturn]] void ThrowUnableToRemove(MessageSink* sink, const Path& path);
// "Unable to rename: "
[[noreturn]] void ThrowUnableToRename(MessageSink* sink, const Path& path);
// "Unable to write data: "
[[noreturn]] void ThrowUnableToWrite(MessageSink* sink, const Path& path);
// "Unexpected code: "
[[noreturn]] void ThrowUnexpectedCode(MessageSink* sink, const Path& path);

// "Version mismatched: <path>; Expected <expected>; Actual <actual>"
[[noreturn]] void ThrowVersionMismatched(MessageSink* sink, const Path& path, uint32_t expected,
                                         uint32_t actual);

// Removes the file at `path`, if there is one, and tells whether there was; ThrowUnableToRemove
// when that fails.
bool RemoveOrThrow(FileSystem& fileSystem, const Path& path, MessageSink* sink);

// Opens `file` for writing, created or emptied; ThrowUnableToOpen when that fails.
void CreateOrThrow(File& file, MessageSink* sink);

// Writes all of `bytes` at the file's position; ThrowUnableToWrite when that fails.
void WriteOrThrow(File& file, ByteSpan bytes, MessageSink* sink);

// Closes a file that was written; ThrowUnableToWrite when the close tells of a lost write.
void CloseOrThrow(File& file, MessageSink* sink);

// The same three naming `name` in their messages in place of the file's own path: that of the file
// that a StagedFile is to replace.
void CreateOrThrow(File& file, const Path& name, MessageSink* sink);
void WriteOrThrow(File& file, ByteSpan bytes, const Path& name, MessageSink* sink);
void CloseOrThrow(File& file, const Path& name, MessageSink* sink);

// Of a StagedFile, which is to replace `name`: the file to write, or ThrowUnableToOpen; and its
// close, or ThrowUnableToWrite when the close tells of a lost write.
File& CreateOrThrow(StagedFile& staged, const Path& name, MessageSink* sink);
void CloseOrThrow(StagedFile& staged, const Path& name, MessageSink* sink);

}  // namespace ZR::Store
