#include "store/payload/stream_files.h"

#include <optional>
#include <set>

#include "base/report.h"
#include "base/scope_exit.h"
#include "base/stopwatch.h"
#include "store/bundle/bundle_format.h"
#include "store/files/file_errors.h"
#include "store/model_impl.h"
#include "store/records/records.h"

namespace ZR::Store {
namespace {

// These begin the blocks of the two tables of contents. The blob entries follow.
struct MeshTocHeader {
  RecordCode code = RecordCode::Mesh;
  MeshKey key{};
  uint32_t entryCount = 0;
  uint32_t elementKinds = 0;
};
static_assert(sizeof(MeshTocHeader) == 16);

struct ImageTocHeader {
  RecordCode code = RecordCode::Image;
  ImageKey key{};
  uint32_t entryCount = 0;
};
static_assert(sizeof(ImageTocHeader) == 12);

// What goes into the file for a blob: a 'Z' block in `scratch`, or the blob itself.
ByteSpan StoredForm(ByteSpan blob, CompressionMode mode, ByteWriter& scratch) {
  scratch.Clear();
  const bool compressed = blob.size() > kLargestRawBlob &&
                          CompressToBlockRecord(blob, scratch, CompressionMethod::Zstd, mode);
  return compressed ? scratch.View() : blob;
}

// One append, so that a failure can't leave a header without its entries.
template <typename Header, typename Entry>
void WriteTocBlock(ModelFile& file, const Header& header, const std::vector<Entry>& entries) {
  ByteWriter block;
  block.Reserve(sizeof(Header) + AsBytes(entries).size());
  block.Append(header);
  block.AppendArray(entries);
  file.Append(block.View());
}

// A read-only model may well lack the file, and a bundle the entry. But to take a file that is
// there and does not open for an empty one would have the model streamed without its blobs.
void OpenToc(const ModelImpl& model, ModelFile& file) {
  if (file.Open() || model.Location().IsBundle()) return;
  if (!model.IsReadOnly() || model.GetFileSystem().Exists(file.GetPath())) {
    ThrowUnableToOpen(model.Sink(), file.GetPath());
  }
}

// Hands every block to `apply`, which tells whether the model had a use for it.
template <typename Header, typename Entry, typename Apply>
void ReadToc(ModelImpl& model, ModelFile& file, const char* subject, Apply apply) {
  OpenToc(model, file);

  size_t applied = 0;
  const Stopwatch stopwatch;
  const ScopeExit logTime([&] {
    if (model.IsQuiet()) return;
    ReportNoThrow(model.Sink(), "read {} stream {} tocs in {} ms.", applied, subject,
                  stopwatch.Milliseconds());
  });

  std::set<decltype(Header::key)> orphans;
  try {
    FileCursor in(file, 0);
    std::vector<Entry> entries;
    while (in.Remaining() >= sizeof(RecordCode)) {
      if (in.Peek<RecordCode>() != Header{}.code) ThrowUnexpectedCode(model.Sink(), file.GetPath());
      const auto header = in.Read<Header>();
      in.ReadArray(header.entryCount, entries);
      if (apply(header, entries)) {
        ++applied;
      } else if (entries.empty()) {
        orphans.erase(header.key);
      } else {
        orphans.insert(header.key);
      }
    }
  } catch (const OutOfBytes&) {
    ThrowFileCorrupt(model.Sink(), file.GetPath());
  }

  // These were prepared, but their digest was never written. Their keys will be handed out again,
  // and the new owners must not inherit the blobs.
  if (model.IsReadOnly()) return;
  for (const auto key : orphans) file.Append(BytesOf(Header{.key = key}));
}

std::optional<ModelLocation> LocateBoundingTree(FileSystem& fileSystem, const Path& directory) {
  if (fileSystem.IsDirectory(directory)) {
    // Opening the file would create it, and an empty one would pass for a damaged tree.
    if (!fileSystem.IsRegularFile(directory / kStreamBoundingFileName)) return std::nullopt;
    return ModelLocation(fileSystem, directory, /*readOnly=*/true, /*bundle=*/false);
  }
  Path bundle = directory;
  if (!fileSystem.Exists(bundle)) bundle.Concat(kBundleExtension);
  ModelLocation location(fileSystem, bundle, /*readOnly=*/true, /*bundle=*/true);
  if (!location.LoadBundleIndex()) return std::nullopt;
  return location;
}

}  // namespace

void AppendStreamMeshBlob(ModelImpl& model, MeshEntry& mesh, MeshBlobKind kind, ByteSpan blob,
                          CompressionMode mode, ByteWriter& scratch) {
  const ByteSpan stored = StoredForm(blob, mode, scratch);
  const uint64_t offset = model.Files().streamMeshes.Append(stored);
  mesh.levels.push_back({.offset = offset, .size = CountOf(stored), .kind = kind});
  mesh.streamSizeKiB += CountOf(blob) / 1024;
  model.MarkDirty();
}

void AppendStreamImageBlob(ModelImpl& model, ImageEntry& image, ImageBlobKind kind,
                           ImageDataFormat format, ByteSpan blob, bool mayCompress,
                           CompressionMode mode, ByteWriter& scratch) {
  const ByteSpan stored = mayCompress ? StoredForm(blob, mode, scratch) : blob;
  const uint64_t offset = model.Files().streamImages.Append(stored);
  image.levels.push_back(
      {.offset = offset, .size = CountOf(stored), .kind = kind, .format = format});
}

void WriteStreamMeshToc(ModelImpl& model, const MeshEntry& mesh) {
  const MeshTocHeader header{
      .key = mesh.key, .entryCount = CountOf(mesh.levels), .elementKinds = mesh.elementKinds};
  WriteTocBlock(model.Files().streamMeshesToc, header, mesh.levels);
}

void WriteStreamImageToc(ModelImpl& model, const ImageEntry& image) {
  const ImageTocHeader header{.key = image.key, .entryCount = CountOf(image.levels)};
  WriteTocBlock(model.Files().streamImagesToc, header, image.levels);
}

void ReadStreamMeshToc(ModelImpl& model) {
  const auto apply = [&](const MeshTocHeader& header, const std::vector<MeshBlobEntry>& entries) {
    MeshEntry* mesh = model.Tables().FindMesh(header.key);
    if (mesh == nullptr) return false;
    mesh->elementKinds = header.elementKinds;
    mesh->levels = entries;
    return true;
  };
  ReadToc<MeshTocHeader, MeshBlobEntry>(model, model.Files().streamMeshesToc, "mesh", apply);
}

void ReadStreamImageToc(ModelImpl& model) {
  const auto apply = [&](const ImageTocHeader& header, const std::vector<ImageBlobEntry>& entries) {
    ImageEntry* image = model.Tables().images.Find(header.key);
    if (image == nullptr) return false;
    image->levels = entries;
    return true;
  };
  ReadToc<ImageTocHeader, ImageBlobEntry>(model, model.Files().streamImagesToc, "image", apply);
}

void RemoveStreamTocs(ModelImpl& model) {
  FileSystem& fileSystem = model.GetFileSystem();
  for (const char* name : {kStreamMeshesTocFileName, kStreamImagesTocFileName}) {
    const Path path = model.Directory() / name;
    if (fileSystem.Exists(path)) RemoveOrThrow(fileSystem, path, model.Sink());
  }
}

bool ReadStreamBoundingBox(File& file, Box3f& box) {
  box = {};
  struct {
    BoundingTreeHeader tree;
    BoundingNodeFileHeader root;
  } start;
  const bool whole = file.Seek(0, SeekOrigin::Begin) == 0 &&
                     file.Read(&start, sizeof(start)) == sizeof(start) &&
                     start.tree.length >= sizeof(start) && start.tree.length <= file.Size();
  if (!whole || start.tree.code != RecordCode::BoundingTree ||
      start.root.code != RecordCode::BoundingNode) {
    return false;
  }
  box = start.root.box;
  return true;
}

Box3f ReadStoredModelBox(FileSystem& fileSystem, const Path& directory) {
  Box3f box;
  FileHandle file;
  const std::optional<ModelLocation> location = LocateBoundingTree(fileSystem, directory);
  if (location && location->OpenFile(file, kStreamBoundingFileName)) {
    ReadStreamBoundingBox(*file, box);
  }
  return box;
}

}  // namespace ZR::Store
