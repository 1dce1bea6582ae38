/*
 * Saves a model's tables as one digest file, and keeps the last complete digest on disk until the
 * new one is finished. WriteDigest flushes the payload files, moves the current digest aside, lets
 * DigestWriter fill the new file and removes the old one last. DigestWriter walks the tables in a
 * fixed order and collects records in one batch, which goes to the file whenever it has grown
 * large enough. Kinds that have a RecordOf overload pass through WriteGroup, which puts chunk
 * headers between them, and the other records are appended one by one.
 */
#include <algorithm>

#include "base/report.h"
#include "base/scope_exit.h"
#include "base/stopwatch.h"
#include "store/digest/digest.h"
#include "store/digest/digest_records.h"
#include "store/files/file_errors.h"
#include "store/model_impl.h"
#include "store/records/record_writers.h"

namespace ZR::Store {
namespace {

// A threshold and not a limit: the batch is checked before a record is added, so it can exceed
// this by the size of the last append.
constexpr size_t kBatchSize = 1 << 20;

// These give the record of an entry of a kind that is written in groups.

ColourMaterialRecord RecordOf(MaterialKey key, const MaterialEntry& material) {
  // AsColour is null for the other kinds of material, so this may only be called for entries that
  // pass the filter in WriteMaterials.
  return {.key = key, .colour = *material.AsColour()};
}

// Needs an entry that holds a mesh, which the filter in WriteMeshes ensures. Fields not named
// here, such as the code and the reserved word, keep the defaults of the record.
DigestMeshRecord RecordOf(MeshKey key, const MeshOrSelector& entry) {
  const MeshEntry& mesh = *entry.AsMesh();
  return {.key = key,
          .payloadOffset = mesh.payloadOffset,
          .digest = mesh.digest,
          .base = mesh.base,
          .matrix = mesh.matrix,
          .materials = mesh.materials,
          .materialMaps = mesh.materialMaps,
          .streamSizeKiB = mesh.streamSizeKiB,
          .box = mesh.box};
}

IncludeRecord RecordOf(IncludeKey key, const IncludeEntry& include) {
  return {.key = key, .model = include.includedModelId, .matrix = include.matrix};
}

DigestImageRecord RecordOf(ImageKey key, const ImageEntry& image) {
  return {.key = key,
          .digest = image.digest,
          .duplicateOf = image.duplicateOf,
          .format = image.format,
          .payloadOffset = image.payloadOffset};
}

DigestInstanceRecord RecordOf(InstanceKey key, const InstanceEntry& instance) {
  return {.key = key,
          .mesh = instance.mesh,
          .matrix = instance.matrix,
          .materials = instance.materials,
          .materialMaps = instance.materialMaps,
          .clipRegion = instance.clipRegion,
          .flags = instance.flags,
          .modifiers = instance.modifiers};
}

MatrixRecord RecordOf(MatrixKey key, const Matrix3x4& matrix) {
  return {.key = key, .columns = matrix};
}

DigestKeyedDataRecord RecordOf(DataKey key, const KeyedDataEntry& item) {
  return {.key = key, .priority = item.priority, .size = item.size, .offset = item.offset};
}

DigestGroupRecord RecordOf(GroupKey key, const GroupEntry& group) {
  return {.key = key, .byteSize = group.byteSize, .offset = group.offset};
}

// The table's key is a pair. It is split into two fields here, and Load in the group reader joins
// them again in the same order.
InstanceOverrideRecord RecordOf(InstanceOverrideKey key, const InstanceOverride& values) {
  return {.include = key.first, .instance = key.second, .values = values};
}

// Writes the records of all tables to an open file, in batches.
class DigestWriter {
 public:
  DigestWriter(const ModelTables& tables, File& file, MessageSink* sink)
      : tables_(tables), file_(file), sink_(sink) {}

  void Write() {
    Out().Append(DigestHeader{});
    WriteViews();
    for (auto [key, map] : tables_.materialMaps) WriteMaterialMapRecord(Out(), key, map);
    for (auto [key, loops] : tables_.polyPolygons) WritePolyPolygonRecord(Out(), key, loops);
    for (auto [key, items] : tables_.clipRegions) WriteClipRegionRecord(Out(), key, items);
    WriteMaterials();
    for (auto [key, pattern] : tables_.linePatterns) WriteLinePatternRecord(Out(), key, pattern);
    WriteMeshes();
    WriteIncludedModels();
    WriteGroup(tables_.includes);
    WriteGroup(tables_.images);
    WriteGroup(tables_.instances);
    WriteGroup(tables_.matrices);
    WriteGroup(tables_.keyedData);
    WriteGroup(tables_.groups);
    WriteGroup(tables_.instanceOverrides);
    WriteInstanceAttributes();
    Flush();
  }

 private:
  // The camera and extras are optional and follow directly behind the record of their view. A view
  // without them takes up just the one ViewRecord.
  void WriteViews() {
    for (auto [key, view] : tables_.views) {
      Out().Append(ViewRecord{.key = key});
      if (view.HasCamera()) WriteCameraRecord(Out(), key, view.camera);
      if (view.HasExtras()) WriteViewExtrasRecord(Out(), view);
    }
  }

  // Textured and full materials are written singly. Colour materials match neither branch of the
  // loop and are left to the group after it.
  void WriteMaterials() {
    for (auto [key, material] : tables_.materials) {
      if (const auto* textured = material.AsTextured()) {
        WriteTexturedMaterialRecord(Out(), key, *textured);
      } else if (const auto* full = material.AsFull()) {
        WriteFullMaterialRecord(Out(), key, *full);
      }
    }
    WriteGroup(tables_.materials,
               [](MaterialKey, const MaterialEntry& entry) { return entry.AsColour() != nullptr; });
  }

  void WriteMeshes() {
    for (auto [key, entry] : tables_.meshes) {
      if (const auto* selector = entry.AsSelector()) {
        WriteMeshSelectorRecord(Out(), key, *selector, /*chosen=*/0);
      }
    }
    WriteGroup(tables_.meshes,
               [](MeshKey, const MeshOrSelector& entry) { return entry.AsMesh() != nullptr; });
  }

  void WriteIncludedModels() {
    for (auto [id, included] : tables_.includedModels) {
      Out().Append(IncludedModelHeader{.modelId = id,
                                       .unitScale = included.unitScale,
                                       .directoryLength = CountOf(included.relativeDirectory),
                                       .box = included.box});
      Out().AppendArray(included.relativeDirectory);
    }
  }

  // DigestInstanceRecord has no room for the attribute, so the instances are walked a second time,
  // and only those that have one get a record.
  void WriteInstanceAttributes() {
    for (auto [key, instance] : tables_.instances) {
      if (instance.attribute) WriteInstanceAttributeRecord(Out(), key, *instance.attribute);
    }
  }

  template <typename Table, typename Filter>
  void WriteGroup(const Table& table, Filter belongs) {
    // Each chunk header states the total of the kind, so the entries have to be counted before the
    // first one is written.
    uint32_t total = 0;
    for (auto [key, entry] : table) total += belongs(key, entry);

    uint32_t written = 0;
    for (auto [key, entry] : table) {
      if (!belongs(key, entry)) continue;
      const auto record = RecordOf(key, entry);
      // For the 88 bytes of a mesh record this gives 67108864 / 88 = 762600 records. A table of
      // 800000 meshes thus becomes one chunk of 762600 and one of 37400, both with a total of
      // 800000.
      constexpr uint32_t kPerChunk = RecordGroupHeader::kMaxChunkSize / sizeof(record);
      // True at zero as well, so the first record gets a header in front of it. If no entry
      // belongs, nothing is written, not even a header.
      if (written % kPerChunk == 0) {
        Out().Append(RecordGroupHeader{
            .total = total, .kind = record.code, .count = std::min(kPerChunk, total - written)});
      }
      Out().Append(record);
      ++written;
    }
  }

  template <typename Table>
  void WriteGroup(const Table& table) {
    WriteGroup(table, [](const auto&, const auto&) { return true; });
  }

  // Where the next record goes.
  ByteWriter& Out() {
    // Flushing here, before the caller appends, means that the returned reference always has a
    // batch below the threshold behind it. Call this anew for each record, or the batch grows
    // without being written.
    if (batch_.Size() >= kBatchSize) Flush();
    return batch_;
  }

  // Write must end with this call, since the last records rarely fill a batch and would otherwise
  // never reach the file.
  void Flush() {
    WriteOrThrow(file_, batch_.View(), sink_);
    batch_.Clear();
  }

  const ModelTables& tables_;
  File& file_;
  MessageSink* sink_;
  ByteWriter batch_;
};

void WriteDigestFile(ModelImpl& model, const Path& path) {
  const FileHandle file = model.GetFileSystem().NewFile(path);
  CreateOrThrow(*file, model.Sink());
  DigestWriter(model.Tables(), *file, model.Sink()).Write();
  // Closing is an explicit step so that a failure throws while WriteDigest can still put the old
  // digest back.
  CloseOrThrow(*file, model.Sink());
}

}  // namespace

void WriteDigest(ModelImpl& model) {
  model.CheckWritable();
  const Stopwatch stopwatch;
  // Runs on every way out, also while an exception is passing through, which is why the report
  // must not throw.
  const ScopeExit logTime(
      [&] { ReportNoThrow(model.Sink(), "Write digest: {} ms.", stopwatch.Milliseconds()); });

  // The digest must never point at bytes that are not in their file.
  model.Files().Flush();

  // An old digest that is there already is the last complete one, and must not be replaced.
  FileSystem& fileSystem = model.GetFileSystem();
  const Path path = model.Directory() / kDigestFileName;
  const Path oldPath = model.Directory() / kOldDigestFileName;
  if (!fileSystem.Exists(oldPath) && !fileSystem.Rename(path, oldPath)) {
    ThrowUnableToRename(model.Sink(), path);
  }

  try {
    WriteDigestFile(model, path);
  } catch (...) {
    // Unwinding has already destroyed the file handle by now. The result is ignored: if the rename
    // fails, the complete digest keeps its old name, and the next call finds it by the Exists
    // check above.
    fileSystem.Rename(oldPath, path);
    throw;
  }

  // Only this makes the new digest the one that is read.
  RemoveOrThrow(fileSystem, oldPath, model.Sink());
  // Reached only when every step has succeeded, so a failed write does not mark the model clean.
  model.MarkClean();
}

}  // namespace ZR::Store
