/*
 * Packs chosen files of a directory into one bundle. CreateBundle first opens the files and fixes
 * their sizes, then has BundleWriter gather codes, names and contents in memory and write them to
 * a staged file, which is closed and committed last. A stream bundle puts a name before each file
 * and a header before each piece of it; an indexed one lists names and sizes up front, then holds
 * bare contents in the same order.
 */
#include "store/bundle/bundle_writer.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "base/byte_writer.h"
#include "base/report.h"
#include "base/stopwatch.h"
#include "store/compression.h"
#include "store/files/file_errors.h"
#include "store/files/model_file_names.h"
#include "store/files/staged_file.h"

namespace ZR::Store {
namespace {

struct PackedFile {
  FileHandle file;
  std::string name;
  uint64_t size = 0;
};

// Gathers records and writes them out in pieces into `output`, and names `name` in its messages.
class BundleWriter {
 public:
  BundleWriter(File& output, const Path& name, BundleLayout layout, MessageSink* sink)
      : output_(output), name_(name), layout_(layout), sink_(sink) {
    records_.Reserve(2 * kBundlePieceSize);
  }

  void Write(std::span<const PackedFile> files) {
    records_.Append(BundleCode::Version);
    records_.Append(BundleVersion(layout_));
    AppendNameRecord(BundleCode::Directory, kBundleRootName);
    WriteEntries(files);
    records_.Append(BundleCode::End);
    Flush();
  }

 private:
  void WriteEntries(std::span<const PackedFile> files) {
    if (layout_ == BundleLayout::Indexed) AppendIndex(files);
    for (const PackedFile& packed : files) {
      if (layout_ == BundleLayout::Stream) AppendNameRecord(BundleCode::File, packed.name);
      AppendContents(packed);
    }
  }

  void AppendHeader(BundleCode code, size_t length) {
    records_.Append(code);
    records_.Append(static_cast<uint32_t>(length));
  }

  void AppendNameRecord(BundleCode code, std::string_view name) {
    AppendHeader(code, name.size());
    records_.AppendArray(name);
  }

  void AppendIndex(std::span<const PackedFile> files) {
    for (const PackedFile& packed : files) {
      AppendHeader(BundleCode::IndexEntry, packed.name.size());
      records_.Append(packed.size);
      records_.AppendArray(packed.name);
    }
    // Ends the index. The contents follow without headers, so a file starts where the sizes before
    // it add up to: sizes 10 and 30 put the third file 40 bytes in.
    records_.Append(BundleCode::End);
  }

  void AppendContents(const PackedFile& packed) {
    for (uint64_t left = packed.size; left > 0;) {
      // Checked before a piece is added and not after, so small files share a buffer. A file of
      // 2.5 pieces gives counts of 1, 1 and 0.5 pieces, and an empty file gives none.
      if (records_.Size() > kBundlePieceSize) Flush();
      const size_t count = std::min(left, kBundlePieceSize);
      if (layout_ == BundleLayout::Stream) AppendHeader(BundleCode::FileData, count);
      records_.AppendFill(count);
      // The index or the piece's header already promises these bytes, so a file that has become
      // shorter since its size was taken can't be packed.
      if (packed.file->Read(records_.MutableView().last(count).data(), count) != count) {
        ThrowFileCorrupt(sink_, packed.file->GetPath());
      }
      left -= count;
    }
  }

  // Only stream bundles are compressed, as the sizes in an index count bytes of the bundle itself.
  // When compression is refused, block_ stays empty and the records go out raw.
  void Flush() {
    const bool compressed =
        layout_ == BundleLayout::Stream && CompressToBlockRecord(records_.View(), block_);
    WriteOrThrow(output_, compressed ? block_.View() : records_.View(), name_, sink_);
    records_.Clear();
    block_.Clear();
  }

  File& output_;
  const Path& name_;
  BundleLayout layout_;
  MessageSink* sink_;
  ByteWriter records_;
  ByteWriter block_;
};

std::vector<PackedFile> OpenFilesToPack(const std::set<std::string>& fileNames,
                                        const Path& directory, FileSystem& fileSystem,
                                        MessageSink* sink) {
  std::vector<Path> paths;
  if (!fileSystem.List(directory, paths)) ThrowUnableToOpen(sink, directory);
  const bool interrupted = fileSystem.Exists(directory / kOldDigestFileName);

  std::vector<PackedFile> files;
  for (const Path& path : paths) {
    std::string name = path.FilenameUtf8();
    // Without this the bundle would hold two entries of one name, as the old digest takes this
    // name on the next line.
    if (interrupted && name == kDigestFileName) continue;
    if (name == kOldDigestFileName) name = kDigestFileName;
    // Tested after the renaming, so fileNames lists the digest by its usual name. A listed name
    // that the directory lacks is left out without an error.
    if (!fileNames.contains(name) || !fileSystem.IsRegularFile(path)) continue;
    FileHandle file = fileSystem.NewFile(path);
    file->OpenForRead(/*create=*/false);
    const int64_t size = file->Size();
    // Checked before the cast, which would turn -1 into 2^64 - 1.
    if (size < 0) ThrowUnableToOpen(sink, path);
    files.push_back({std::move(file), std::move(name), static_cast<uint64_t>(size)});
  }
  return files;
}

}  // namespace

void CreateBundle(const Path& output, const std::set<std::string>& fileNames, const Path& directory,
                  BundleLayout layout, FileSystem& fileSystem, MessageSink* sink) {
  const Stopwatch stopwatch;
  const std::vector<PackedFile> files = OpenFilesToPack(fileNames, directory, fileSystem, sink);
  // An old bundle stays as it is unless a whole new one takes its place.
  StagedFile staged(fileSystem, output);
  BundleWriter(CreateOrThrow(staged, output, sink), output, layout, sink).Write(files);
  CloseOrThrow(staged, output, sink);
  if (!staged.Commit()) ThrowUnableToRename(sink, output);
  Report(sink, "Create .zrz ms: {}", stopwatch.Milliseconds());
}

}  // namespace ZR::Store
