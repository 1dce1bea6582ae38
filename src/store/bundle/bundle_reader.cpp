#include "store/bundle/bundle_reader.h"

#include <algorithm>
#include <utility>

#include "base/report.h"
#include "base/scope_exit.h"
#include "base/stopwatch.h"
#include "store/bundle/bundle_input.h"
#include "store/files/file_errors.h"
#include "store/files/unique_id.h"

namespace ZR::Store {
namespace {

// Writes the directories and files of a bundle under one root.
class Unpacker {
 public:
  Unpacker(Path root, FileSystem& fileSystem, MessageSink* sink)
      : root_(std::move(root)),
        fileSystem_(fileSystem),
        sink_(sink),
        file_(fileSystem.NewEmptyFile()) {}

  const Path& Root() const { return root_; }

  Path MakeDirectory(std::string_view name) {
    Path directory = name == kBundleRootName ? root_ : root_ / name;
    if (!fileSystem_.Exists(directory)) fileSystem_.CreateDirectories(directory);
    if (!fileSystem_.Exists(directory)) {
      ReportAndThrow(sink_, "Unable to create directory: " + directory.ToUtf8());
    }
    return directory;
  }

  // Ends the previous file.
  void BeginFile(const Path& path) {
    EndFile();
    file_->SetPath(path);
    CreateOrThrow(*file_, sink_);
  }

  void Write(ByteSpan bytes) { WriteOrThrow(*file_, bytes, sink_); }
  void EndFile() { CloseOrThrow(*file_, sink_); }

 private:
  Path root_;
  FileSystem& fileSystem_;
  MessageSink* sink_;
  FileHandle file_;
};

// The records end at an End record, or else with the file.
BundleCode NextCode(BundleInput& in) {
  return in.AtEnd() ? BundleCode::End : in.Read<BundleCode>();
}

void ReadStreamBundle(BundleInput& in, Unpacker& out) {
  Path directory = out.Root();
  for (;;) {
    switch (NextCode(in)) {
      case BundleCode::Version: in.ReadVersion(BundleLayout::Stream); break;
      case BundleCode::Directory:
        directory = out.MakeDirectory(in.ReadName(in.Read<uint32_t>()));
        break;
      case BundleCode::File: out.BeginFile(directory / in.ReadName(in.Read<uint32_t>())); break;
      case BundleCode::FileData: out.Write(in.ReadBytes(in.Read<uint32_t>())); break;
      case BundleCode::CompressedBlock: in.ExpandBlock(); break;
      case BundleCode::End: return;
      default: in.FailAsUnexpectedCode();
    }
  }
}

// The files lie back to back from the input's position on.
void AssignOffsets(const BundleInput& in, std::vector<BundleEntry>& entries) {
  uint64_t used = 0;
  for (BundleEntry& entry : entries) {
    if (entry.size > in.FileBytesLeft() - used) in.FailAsCorrupt();
    entry.offset = in.FilePosition() + used;
    used += entry.size;
  }
}

// Reads up to the first file's bytes. Directories are made only when there is an `out`.
std::vector<BundleEntry> ReadIndex(BundleInput& in, Unpacker* out) {
  std::vector<BundleEntry> entries;
  for (;;) {
    switch (NextCode(in)) {
      case BundleCode::Version: in.ReadVersion(BundleLayout::Indexed); break;
      case BundleCode::Directory: {
        const std::string name = in.ReadName(in.Read<uint32_t>());
        if (out != nullptr) out->MakeDirectory(name);
        break;
      }
      case BundleCode::IndexEntry: {
        const auto length = in.Read<uint32_t>();
        const auto size = in.Read<uint64_t>();
        entries.push_back({.name = in.ReadName(length), .size = size});
        break;
      }
      case BundleCode::End: AssignOffsets(in, entries); return entries;
      default: in.FailAsUnexpectedCode();
    }
  }
}

void ReadIndexedBundle(BundleInput& in, Unpacker& out) {
  for (const BundleEntry& entry : ReadIndex(in, &out)) {
    out.BeginFile(out.Root() / entry.name);
    for (uint64_t left = entry.size; left > 0;) {
      const size_t count = std::min(left, kBundlePieceSize);
      out.Write(in.ReadBytes(count));
      left -= count;
    }
  }
}

void Unpack(File& bundle, const Path& directory, FileSystem& fileSystem, MessageSink* sink) {
  const BundleLayout layout = ReadBundleHeader(bundle, sink);
  BundleInput in(bundle, sink);
  Unpacker out(directory, fileSystem, sink);
  out.MakeDirectory(kBundleRootName);
  if (layout == BundleLayout::Stream) {
    ReadStreamBundle(in, out);
  } else {
    ReadIndexedBundle(in, out);
  }
  out.EndFile();
}

// Unpacks beside `output` under a name that nobody looks for, and renames at the end. So even a
// process that is killed leaves no part of a model where the whole is expected.
void UnpackAtomically(File& bundle, const Path& output, FileSystem& fileSystem, MessageSink* sink) {
  const Path staging = output.ParentPath() / (RandomIdText() + ".unpacking");
  try {
    Unpack(bundle, staging, fileSystem, sink);
    if (!fileSystem.Rename(staging, output)) ThrowUnableToRename(sink, staging);
  } catch (...) {
    fileSystem.RemoveAll(staging);
    throw;
  }
}

void RequireRegularFile(const Path& path, FileSystem& fileSystem, MessageSink* sink) {
  if (!fileSystem.IsRegularFile(path)) {
    ReportAndThrow(sink, "Given .zrz input path invalid: " + path.ToUtf8());
  }
}

}  // namespace

FileHandle OpenBundle(const Path& path, FileSystem& fileSystem, MessageSink* sink) {
  RequireRegularFile(path, fileSystem, sink);
  FileHandle bundle = fileSystem.NewFile(path);
  if (bundle->OpenForRead(/*create=*/false) != FileState::OpenForRead) {
    ThrowUnableToOpen(sink, path);
  }
  return bundle;
}

BundleLayout ReadBundleHeader(File& bundle, MessageSink* sink) {
  BundleInput in(bundle, sink);
  const auto code = in.Read<BundleCode>();
  const auto version = in.Read<uint32_t>();
  if (code == BundleCode::CompressedBlock) return BundleLayout::Stream;
  if (code != BundleCode::Version) in.FailAsCorrupt();
  for (const BundleLayout layout : {BundleLayout::Stream, BundleLayout::Indexed}) {
    if (version == BundleVersion(layout)) return layout;
  }
  ReportAndThrow(sink, "Invalid zrz version: " + bundle.GetPath().ToUtf8());
}

BundleLayout CheckBundle(const Path& path, FileSystem& fileSystem, MessageSink* sink) {
  return ReadBundleHeader(*OpenBundle(fileSystem.Normalize(path), fileSystem, sink), sink);
}

std::vector<BundleEntry> ReadBundleEntries(File& bundle, MessageSink* sink) {
  BundleInput in(bundle, sink);
  return ReadIndex(in, nullptr);
}

void ExtractBundle(const Path& outputDirectory, const Path& bundle, FileSystem& fileSystem,
                   MessageSink* sink) {
  const Path input = fileSystem.Normalize(bundle);
  const Path output = fileSystem.Normalize(outputDirectory);
  RequireRegularFile(input, fileSystem, sink);
  if (fileSystem.Exists(output)) {
    ReportAndThrow(sink, "Given .zrz output path invalid: " + output.ToUtf8());
  }
  const FileHandle file = OpenBundle(input, fileSystem, sink);

  const Stopwatch stopwatch;
  const ScopeExit logTime([&] {
    ReportNoThrow(sink, "Decompressed {} to {} in {} ms.", input.CStr(), output.CStr(),
                  stopwatch.Milliseconds());
  });
  UnpackAtomically(*file, output.HasFilename() ? output : output.ParentPath(), fileSystem, sink);
}

}  // namespace ZR::Store
