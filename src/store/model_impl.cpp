/*
 * Takes a model from opening to closing. OpenModelDirectory finds the files, reads the digest into
 * the tables and adds the default entities that are missing. From then on a dirty flag records
 * that the tables have changed, and destruction saves them if it is set, then closes the files.
 * The helpers that look for equal entities are made on demand, and DiscardStreamBounding drops
 * bounding data that no longer fits.
 */
#include "store/model_impl.h"

#include <utility>

#include "base/report.h"
#include "store/cache_impl.h"
#include "store/digest/digest.h"
#include "store/files/file_errors.h"
#include "store/sharing/image_sharing.h"
#include "store/sharing/mesh_sharing.h"
#include "store/sharing/value_sharing.h"
#include "zr/store/exception.h"

namespace ZR::Store {
namespace {

constexpr Rgba kDefaultColour{1, 0, 1, 1};

// A viewer needs the model structure before any other keyed data.
constexpr uint32_t kModelStructurePriority = 0xFFFFFFFE;

// For a step of closing, which has no caller to throw to.
template <typename Step>
void RunAndReportFailure(MessageSink* sink, Step step) noexcept {
  try {
    step();
  } catch (const Exception&) {
    // Trouble with a file goes to the sink before it is thrown.
  } catch (const std::exception& failure) {
    ReportNoThrow(sink, "{}", failure.what());
  } catch (...) {
    // Only the sink itself can have thrown this.
  }
}

}  // namespace

// The cache must already be owned by a shared_ptr, or the weak pointer stays empty. It is weak so
// that a model doesn't keep its cache alive.
ModelImpl::ModelImpl(CacheImpl& cache, const Path& directory, OpenOptions options)
    : cache_(cache.weak_from_this()),
      fileSystem_(cache.GetFileSystem()),
      options_(options),
      name_(directory.FilenameUtf8()),
      files_({.location = {fileSystem_, directory, options.readOnly, options.bundle},
              .sink = cache.Sink(),
              .openCount = cache.FileOpenCount()}) {}

// The built-in model, and one whose digest could not be read, never count as opened and so write
// nothing.
ModelImpl::~ModelImpl() {
  if (opened_) Close();
}

bool ModelImpl::OpenModelDirectory() {
  if (!files_.source.location.LoadBundleIndex()) {
    throw Exception("Unable to open model (.zrz bundle): " + Directory().ToUtf8());
  }
  const bool created = !options_.bundle && CreateOrFindDirectory();
  if (!IsQuiet()) Report(Sink(), "Opened model: {}", Directory().CStr());

  ReadDigest(*this);
  // Set only after the digest was read, so that a failed read can't end in Close writing
  // half-filled tables over it.
  opened_ = true;
  try {
    InsertMissingDefaults();
    FindStoredBoundingTree();
  } catch (...) {
    // Nobody got to change this model, and its digest would replace that of whoever holds the
    // files.
    MarkClean();
    throw;
  }
  return created;
}

bool ModelImpl::CreateOrFindDirectory() {
  bool created = false;
  try {
    created = fileSystem_.CreateDirectory(Directory());
  } catch (const std::exception&) {
    throw Exception("Unable to open model: " + Directory().ToUtf8());
  }
  // An existing directory gives false here, unless `create` is set: then it must really be a
  // directory, and counts as new.
  if (!created && !options_.create) return false;
  if (!created && !fileSystem_.IsDirectory(Directory())) {
    throw Exception("Could not create: " + Directory().ToUtf8());
  }
  Report(Sink(), "Created model directory: {}", Directory().CStr());
  return true;
}

void ModelImpl::InsertMissingDefaults() {
  // A complete model leaves here untouched, which lets a read-only one open. If a single default
  // is missing, a read-only model fails to open at the check below.
  if (tables_.materials.Contains(kDefaultMaterial) && tables_.matrices.Contains(kIdentityMatrix) &&
      tables_.meshes.Contains(kEmptyMesh) && tables_.views.Contains(kDefaultView) &&
      tables_.keyedData.Contains(kModelStructureData)) {
    return;
  }
  CheckWritable();
  MarkDirty();

  InsertFilelessDefaults();
  // Checked separately because the payload is appended before Load is called, and a second one
  // would only lengthen the file.
  if (!tables_.meshes.Contains(kEmptyMesh)) {
    const uint64_t offset = AppendMeshPayload(files_.meshes, MeshRecord{});
    tables_.meshes.Load(kEmptyMesh,
                        MeshEntry{.box = SurveyPoints({}).box, .payloadOffset = offset});
  }
  tables_.keyedData.Load(kModelStructureData,
                         {.key = kModelStructureData, .priority = kModelStructurePriority});
}

// An entity that is there already keeps its value.
void ModelImpl::InsertFilelessDefaults() {
  tables_.materials.Load(kDefaultMaterial, kDefaultColour);
  tables_.matrices.Load(kIdentityMatrix, kIdentity3x4);
  tables_.views.Load(kDefaultView, {.key = kDefaultView});
}

// Leaves out the empty mesh, whose payload would need a file.
void ModelImpl::InitEmptyModel() { InsertFilelessDefaults(); }

void ModelImpl::FindStoredBoundingTree() {
  if (options_.bundle) {
    FileHandle entry;
    // Opening is the test for a bundle entry; the handle is dropped at once.
    hasStoredBoundingTree_ = Location().OpenFile(entry, kStreamBoundingFileName);
    return;
  }
  const Path path = Directory() / kStreamBoundingFileName;
  if (!fileSystem_.Exists(path)) return;
  // Anything but a regular file counts as no tree, so DiscardStreamBounding won't try to remove
  // it.
  hasStoredBoundingTree_ = fileSystem_.IsRegularFile(path);
  if (!hasStoredBoundingTree_) Report(Sink(), "Invalid bounding tree file found: {}", path.CStr());
}

void ModelImpl::Close() noexcept {
  // Saving and closing are separate steps, so that the files are closed even after a failed save.
  if (dirty_) RunAndReportFailure(Sink(), [&] { SaveChanges(); });
  if (!IsQuiet()) ReportNoThrow(Sink(), "Closing model directory: {}", Directory().CStr());
  RunAndReportFailure(Sink(), [&] { files_.Close(); });
}

void ModelImpl::SaveChanges() {
  // Tested directly, since SharedMeshes() would create a helper that was never used.
  if (sharedMeshes_ && sharedMeshes_->DuplicatesFound() != 0) {
    ReportNoThrow(Sink(), "Mesh duplicates found : {}", sharedMeshes_->DuplicatesFound());
  }
  if (sharedImages_ && sharedImages_->DuplicatesFound() != 0) {
    ReportNoThrow(Sink(), "Image duplicates found : {}", sharedImages_->DuplicatesFound());
  }
  if (IsReadOnly()) {
    Report(Sink(), "Unable to write digest model is read only.");
  } else {
    WriteDigest(*this);
  }
}

const Path& ModelImpl::NominalDirectory() const {
  return registeredPath_.IsEmpty() ? Directory() : registeredPath_;
}

void ModelImpl::SetRegistration(uint32_t id, Path registeredPath) {
  id_ = id;
  registeredPath_ = std::move(registeredPath);
}

void ModelImpl::CheckWritable() const {
  if (IsReadOnly()) throw Exception("Attempted to modify a read only model.");
}

MeshSharing& ModelImpl::SharedMeshes() {
  if (!sharedMeshes_) sharedMeshes_ = std::make_unique<MeshSharing>(*this);
  return *sharedMeshes_;
}

ImageSharing& ModelImpl::SharedImages() {
  if (!sharedImages_) sharedImages_ = std::make_unique<ImageSharing>(*this);
  return *sharedImages_;
}

ValueSharing& ModelImpl::SharedValues() {
  if (!sharedValues_) sharedValues_ = std::make_unique<ValueSharing>(tables_);
  return *sharedValues_;
}

// Creates the mesh helper if nothing has done so yet.
size_t ModelImpl::CountDerivedMeshes(MeshKey base) {
  return SharedMeshes().CountDerivedMeshes(base);
}

void ModelImpl::DiscardStreamBounding() {
  if (boundingTree_) {
    boundingTree_.reset();
    // Preparation keeps a box that it finds, although the instance's mesh may be replaced by then.
    for (auto [key, instance] : tables_.instances) instance.box = {};
  }
  if (!hasStoredBoundingTree_) return;

  const Path path = Directory() / kStreamBoundingFileName;
  const bool removed = RemoveOrThrow(fileSystem_, path, Sink());
  // Cleared only after the removal, so that when that throws, the next call tries again.
  hasStoredBoundingTree_ = false;
  if (removed) Report(Sink(), "Removed: {}", path.CStr());
}

}  // namespace ZR::Store
