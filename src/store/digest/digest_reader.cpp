/*
 * Loads a model's tables from its digest file. ReadDigest picks the current digest or, after an
 * unfinished write, the old one, and treats an empty file as a new model. Otherwise DigestReader
 * checks the version, hands each record by its code to the method that loads it, and checks the
 * links between entries once all records are in. The tables of contents for streamed meshes and
 * images are read last.
 */
#include <algorithm>
#include <utility>

#include "base/report.h"
#include "base/scope_exit.h"
#include "base/stopwatch.h"
#include "store/digest/digest.h"
#include "store/digest/digest_records.h"
#include "store/digest/group_reader.h"
#include "store/digest/material_readers.h"
#include "store/files/file_errors.h"
#include "store/model_impl.h"
#include "store/payload/stream_files.h"

namespace ZR::Store {
namespace {

constexpr size_t kWindowSize = 1 << 20;

// Reads the records of a digest that is not empty into a model's tables.
class DigestReader {
 public:
  DigestReader(ModelFile& file, ModelTables& tables, MessageSink* sink)
      : in_(file, 0), path_(file.GetPath()), tables_(tables), sink_(sink) {}

  // Running out of bytes inside a record becomes a corrupt file here, while a remainder too short
  // to hold a code just ends the loop. The link checks come after it, because a record may name an
  // entry that a later one loads.
  void Read() {
    try {
      ReadVersion();
      while (in_.Remaining() >= sizeof(RecordCode)) ReadRecord();
    } catch (const OutOfBytes&) {
      ThrowFileCorrupt(sink_, path_);
    }
    CheckIncludes();
    CheckMeshLinks();
    CheckImageLinks();
  }

 private:
  void ReadVersion() {
    const auto header = in_.Read<DigestHeader>();
    // Only too old a version is refused here; a newer one goes on until ReadRecord meets a code it
    // doesn't know.
    if (header.code != RecordCode::Version || header.version < kOldestReadableVersion) {
      ThrowVersionMismatched(sink_, path_, kFormatVersion, header.version);
    }
  }

  void ReadRecord() {
    using enum RecordCode;
    // Peek leaves the code unread, since each method reads a header that starts with it.
    switch (in_.Peek<RecordCode>()) {
      case RecordGroup: return ReadDigestGroup(in_, tables_);
      case PolyPolygon: return ReadPolyPolygon();
      case ClipRegion: return ReadClipRegion();
      case MaterialMap: return ReadMaterialMap();
      case TexturedMaterial: return Load(ReadTexturedMaterialRecord(in_));
      case TexturedMaterialV1:
      case TexturedMaterialV2: return Load(ReadOlderTexturedMaterialRecord(in_));
      case FullMaterial: return Load(ReadFullMaterialRecord(in_, sizeof(FullMaterialRecord)));
      // Versions 2 and 3 go to the current reader with their own record sizes; version 1 has a
      // separate one.
      case FullMaterialV1: return Load(ReadFullMaterialRecordV1(in_));
      case FullMaterialV2: return Load(ReadFullMaterialRecord(in_, kFullMaterialV2Size));
      case FullMaterialV3: return Load(ReadFullMaterialRecord(in_, kFullMaterialV3Size));
      case LinePattern: return ReadLinePattern();
      case InstanceAttribute: return ReadInstanceAttribute();
      case MeshSelector: return ReadMeshSelector();
      case View: return ReadView();
      case Camera: return ReadCamera();
      case ViewExtras: return ReadViewExtras();
      case IncludedModel: return ReadIncludedModel();
      case IncludedModelV1: return ReadIncludedModelV1();
      default: ThrowUnexpectedCode(sink_, path_);
    }
  }

  void Load(KeyedMaterial read) { tables_.materials.Load(read.key, std::move(read.material)); }

  void ReadPolyPolygon() {
    const auto header = in_.Read<PolyPolygonHeader>();
    PolyPolygon polyPolygon;
    in_.ReadArray(header.loopCount, polyPolygon.loopSizes);
    in_.ReadArray(header.pointCount, polyPolygon.points);
    tables_.polyPolygons.Load(header.key, std::move(polyPolygon));
  }

  void ReadClipRegion() {
    const auto header = in_.Read<ClipRegionHeader>();
    // The length counts the header too, and the subtraction below would wrap for a smaller one.
    // Taking the whole body first keeps the items inside their record and leaves in_ at the next
    // one, even if bytes remain after the last item.
    Expect(header.length >= sizeof(header));
    Bytes body;
    in_.ReadArray(header.length - sizeof(header), body);

    ByteReader items(body);
    ClipRegion region;
    for (uint32_t i = 0; i < header.itemCount; ++i) {
      const auto item = items.Read<ClipItemHeader>();
      region.push_back({.polyPolygons = items.ReadArray<PolyPolygonKey>(item.keyCount),
                        .matrix = item.matrix,
                        .option1 = (item.options & ClipItemHeader::kOption1) != 0,
                        .option2 = (item.options & ClipItemHeader::kOption2) != 0});
    }
    tables_.clipRegions.Load(header.key, std::move(region));
  }

  void ReadMaterialMap() {
    const auto header = in_.Read<MaterialMapHeader>();
    MaterialMapEntry map;
    if (header.form == MaterialMapForm::Runs) {
      // wordCount counts words, not runs, so a count that leaves part of a run over is refused.
      Expect(header.wordCount % MaterialMapHeader::kWordsPerRun == 0);
      in_.ReadArray(header.wordCount / MaterialMapHeader::kWordsPerRun, map.runs);
    } else {
      in_.ReadArray(header.wordCount, map.keys);
    }
    tables_.materialMaps.Load(header.key, std::move(map));
  }

  void ReadLinePattern() {
    const auto header = in_.Read<LinePatternHeader>();
    LinePattern pattern{.length = header.length};
    in_.ReadArray(header.unitCount, pattern.units);
    // The units stand together at the front; the other bytes kept for them are passed over so that
    // in_ reaches the next record. 10 units skip 10 * (kBytesPerUnit - 1) bytes.
    in_.Skip(pattern.units.size() * (LinePatternHeader::kBytesPerUnit - 1));
    tables_.linePatterns.Load(header.key, std::move(pattern));
  }

  void ReadInstanceAttribute() {
    const auto record = in_.Read<InstanceAttributeRecord>();
    const InstanceAttributeData attribute{
        .data64 = record.data64, .data32 = record.data32, .real = record.real, .kind = record.kind};
    // The instance must have been loaded by an earlier record; a second attribute for it replaces
    // the first.
    Existing(tables_.instances, record.instance).attribute =
        std::make_unique<InstanceAttributeData>(attribute);
  }

  void ReadMeshSelector() {
    const auto header = in_.Read<MeshSelectorHeader>();
    Expect(header.meshCount != 0);
    MeshSelector selector;
    in_.ReadArray(header.meshCount, selector);
    // Selectors share a table and its keys with meshes, so CheckMeshLinks has to tell them apart.
    tables_.meshes.Load(header.key, std::move(selector));
  }

  void ReadView() {
    const auto record = in_.Read<ViewRecord>();
    // The key is counted for every action, also for one that neither creates nor refers and so
    // loads nothing.
    tables_.views.CountPast(record.key);
    if (record.action == ViewAction::Create) {
      Expect(!tables_.views.Contains(record.key));
      tables_.views.Load(record.key, {.key = record.key});
    } else if (record.action == ViewAction::Refer) {
      Expect(tables_.views.Contains(record.key));
    }
  }

  void ReadCamera() {
    const auto record = in_.Read<CameraRecord>();
    Existing(tables_.views, record.view).camera = {.projection = record.projection,
                                                   .position = record.position,
                                                   .target = record.target,
                                                   .up = record.up,
                                                   .width = record.width,
                                                   .height = record.height};
  }

  void ReadViewExtras() {
    const auto header = in_.Read<ViewExtrasHeader>();
    ViewEntry& view = Existing(tables_.views, header.view);
    view.values = header.values;
    // A second record for the same view replaces its values but adds to its images.
    for (uint32_t i = 0; i < header.imageCount; ++i) view.images.push_back(in_.Read<ImageKey>());
  }

  void ReadIncludedModel() {
    const auto header = in_.Read<IncludedModelHeader>();
    tables_.includedModels.Insert(header.modelId,
                                  {.relativeDirectory = ReadDirectory(header.directoryLength),
                                   .unitScale = header.unitScale,
                                   .box = header.box});
  }

  void ReadIncludedModelV1() {
    const auto header = in_.Read<IncludedModelV1Header>();
    // This older record has no scale or box, so both keep their defaults.
    tables_.includedModels.Insert(header.modelId,
                                  {.relativeDirectory = ReadDirectory(header.directoryLength)});
  }

  std::string ReadDirectory(uint32_t length) {
    Expect(length != 0);
    // Checked before the string is made, so that a length beyond the end of the file allocates
    // nothing.
    in_.Require(length);
    std::string directory(length, '\0');
    in_.ReadInto(directory.data(), length);
    return directory;
  }

  void CheckIncludes() const {
    for (auto [key, include] : tables_.includes) {
      const uint32_t id = include.includedModelId;
      // An include of the model itself needs no row in includedModels.
      if (id != kSelfModelId && !tables_.includedModels.Contains(id)) {
        ReportAndThrow(sink_, "Outdated includes found: " + path_.ToUtf8());
      }
    }
  }

  // Whoever follows these links expects to arrive in one step.
  void CheckMeshLinks() const {
    for (auto [key, entry] : tables_.meshes) {
      if (const MeshSelector* selector = entry.AsSelector()) {
        for (const MeshKey choice : *selector) Expect(tables_.FindMesh(choice) != nullptr);
      } else if (entry.AsMesh()->IsDerived()) {
        // A mesh 7 derived from 5 fails when 5 is itself derived from 3; derived from 3 directly,
        // it passes.
        const MeshEntry* base = tables_.FindMesh(entry.AsMesh()->base);
        Expect(base != nullptr && !base->IsDerived());
      }
    }
  }

  // Images get the same single step: if 8 duplicates 6 and 6 duplicates 2, the digest is refused.
  void CheckImageLinks() const {
    for (auto [key, image] : tables_.images) {
      if (!image.IsDuplicate()) continue;
      const ImageEntry* original = tables_.images.Find(image.duplicateOf);
      Expect(original != nullptr && !original->IsDuplicate());
    }
  }

  // Makes the order of records matter: a view has to come before its camera and its extras.
  template <typename K, typename Value>
  Value& Existing(OrderedTable<K, Value>& table, K key) const {
    Value* value = table.Find(key);
    Expect(value != nullptr);
    return *value;
  }

  void Expect(bool condition) const {
    if (!condition) ThrowFileCorrupt(sink_, path_);
  }

  FileCursor in_;
  Path path_;
  ModelTables& tables_;
  MessageSink* sink_;
};

}  // namespace

void ReadDigest(ModelImpl& model) {
  // The old digest is removed as the last step of a write, so finding one means that the write
  // never finished.
  const bool interrupted = !model.Location().IsBundle() &&
                           model.GetFileSystem().Exists(model.Directory() / kOldDigestFileName);
  ModelFile file(model.Files().source, interrupted ? kOldDigestFileName : kDigestFileName,
                 kWindowSize);
  // Taking a digest that does not open for an empty one would have it overwritten on closing.
  file.OpenOrThrow();

  const Stopwatch stopwatch;
  // Runs on every way out from here, also while an exception unwinds, and so has to report without
  // throwing.
  const ScopeExit logTime([&] {
    if (model.IsQuiet()) return;
    ReportNoThrow(model.Sink(), "read digest ms: {}", stopwatch.Milliseconds());
  });

  if (file.Size() == 0) {
    if (!model.IsReadOnly()) RemoveStreamTocs(model);
    model.MarkDirty();
    return;
  }
  DigestReader(file, model.Tables(), model.Sink()).Read();
  ReadStreamMeshToc(model);
  ReadStreamImageToc(model);
  // The tables now hold the state of the old digest; marking them dirty calls for a full write,
  // whose last step removes the old file.
  if (interrupted && !model.IsReadOnly()) model.MarkDirty();
}

}  // namespace ZR::Store
