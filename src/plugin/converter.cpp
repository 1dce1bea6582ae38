/*
 * Takes one host model through a conversion into a store model, a stream and, if asked for, a
 * bundle. The steps share the members: the host binding sets the logger, the reading step leaves
 * the name and format, the count leaves the statistics, and the id export leaves a helper that the
 * pipeline then borrows. ConvertToStore is the outer shell that turns standard exceptions into
 * results, and WriteStore does the work inside it and is free to throw.
 */
#include "plugin/converter.h"

#include <cfenv>
#include <exception>

#include "base/text.h"
#include "host/binding.h"
#include "host/host_record.h"
#include "host/prc_export.h"
#include "plugin/passes.h"
#include "zr/store/cache.h"
#include "zr/store/exception.h"

namespace ZR {
namespace {

ConversionResult Failure(std::wstring_view what, const std::exception& error) {
  return {ConversionResult::kFailure, {fmt::format(L"{}: {}", what, WidenUtf8(error.what()))}};
}

// A host may run with traps on, and CAD data has its share of zero lengths and NaNs.
void MaskFloatingPointExceptions() {
  std::fenv_t previous;
  // This clears the exception flags and switches the thread to non-stop mode, in which a division
  // by zero gives an infinity or a NaN instead of a trap. The saved environment is not put back,
  // so the mode also holds after this function returns, as the rest of the conversion needs.
  std::feholdexcept(&previous);
}

// A mode past the strongest falls back to the default and is not clamped: 2 stays 2, but 7 gives
// 1.
uint32_t PrepareModeOf(const ConversionOptions& options) {
  constexpr uint32_t kDefaultMode = 1, kStrongestMode = 2;
  return options.prepareMode <= kStrongestMode ? options.prepareMode : kDefaultMode;
}

ConversionResult WriteBundle(Store::Model& model, const std::string& path,
                             const ConversionOptions& options) {
  if (options.deleteConflictingZrz) {
    // Caught here so that the message names the deletion; what GenerateZrz throws goes on to
    // ConvertToStore and gets its general message.
    try {
      Store::FileSystem& fileSystem = Store::FileSystem::OrDefault(options.fileSystem);
      if (fileSystem.Exists(path)) Store::RemoveModelDirectory(fileSystem, path);
    } catch (const std::exception& error) {
      return Failure(L"Failed to delete conflicting zrz", error);
    }
  }
  // With neither option set, the bundle has the indexed layout and no mesh payload. Setting
  // zrzStreamLayout alone reverses both, while a set zrzMeshPayload decides the payload whatever
  // the layout.
  model.GenerateZrz(path, /*withStreamFiles=*/true,
                    /*withMeshPayload=*/options.zrzMeshPayload.value_or(options.zrzStreamLayout),
                    /*indexedLayout=*/!options.zrzStreamLayout);
  return {};
}

}  // namespace

ConversionResult Converter::LoadHostSdk(Logger& logger, const HostServices& host) {
  // The pipeline dereferences this pointer when it writes the model tree, so it must be set before
  // ConvertToStore runs.
  sink_.logger = &logger;
  ConversionResult result = InitHostSdk(host.module, host.allocate, host.free);
  if (!result.Succeeded()) result.AddMessage(L"Failed to load the Tarvik SDK");
  return result;
}

Status Converter::ReadInputFileInfo() {
  const HostRecord<ModelFileData> modelFile(modelFile_);
  // Without a root occurrence there is no path to follow, and the caller gets the status of the
  // model's own record.
  if (modelFile->Occurrences().empty()) return modelFile.Status();

  const HostRecord<FilePathName> path(modelFile->Occurrences().front());
  if (path->text == nullptr) return path.Status();
  inputFileName_ = Store::Path(path->text).Filename().ToAnsi();
  // Ok means that the path was found; the status of this last record is not passed on.
  fileFormat_ = HostRecord<FileInformationData>(path->text)->format;
  return Status::Ok;
}

ConversionResult Converter::ConvertToStore(const std::string& temporaryFolder,
                                           std::string_view outputFile,
                                           const ConversionOptions& options,
                                           std::vector<IdRecord>* idRecords) {
  sink_.enabled = options.forwardMessages;
  MaskFloatingPointExceptions();
  try {
    // This has to come before WriteStore, which hands the helper received here to the pipeline. On
    // failure no store has been created yet.
    if (options.addHostIds) {
      if (ConversionResult result = AddHostIds(); !result.Succeeded()) {
        result.AddMessage(L"Unable to load ModelFileExportToPrcForHelper from Tarvik");
        return result;
      }
    }
    return WriteStore(temporaryFolder, outputFile, options, idRecords);
  } catch (const std::exception& error) {
    return Failure(L"Failed to write ZR", error);
  }
}

ConversionResult Converter::AddHostIds() {
  const ExportToPrcForHelper exportForHelper = FindExportToPrcForHelper();
  if (exportForHelper == nullptr) {
    return {ConversionResult::kFailure,
            {L"KVXAsmModelFileExportToPrcForHelper was not loaded from Tarvik"}};
  }
  const PrcExportParameters parameters;
  // The host's status becomes the result's code bit for bit: 0 stays 0, and -1 becomes 4294967295.
  return {
      static_cast<uint32_t>(exportForHelper(modelFile_, &parameters, prcWriteHelper_.Receive()))};
}

ConversionResult Converter::WriteStore(const std::string& temporaryFolder,
                                       std::string_view outputFile,
                                       const ConversionOptions& options,
                                       std::vector<IdRecord>* idRecords) {
  // The cache is given the address of the sink, a member, which outlives this local cache.
  Store::Cache cache = Store::Cache::Create(&sink_, options.fileSystem);
  if (!options.workspace.empty()) cache.SetWorkspaceDirectory(options.workspace);
  // The folder is new, and its name one that others can foresee: nothing that they put beside it
  // may be taken for its model.
  Store::Model model = cache.CreateNewModel(temporaryFolder);
  model.IncludeModel(model);  // a stream shows a model only where something includes it

  // An occurrence's node and, as a rule, one item under it.
  if (idRecords != nullptr)
    idRecords->reserve(size_t{2} * stats_.Count(VisitKind::ProductOccurrence));
  // The pipeline keeps a reference to this temporary input, which lives until the call ends. The
  // helper in it is borrowed and is filled only if AddHostIds has run.
  RunConversionPipeline({.modelFile = modelFile_,
                         .fileName = inputFileName_,
                         .fileFormat = fileFormat_,
                         .prcWriteHelper = prcWriteHelper_.Get()},
                        options, sink_, model, idRecords);

  // This must follow the pipeline, so that the stream is prepared from the whole model, and
  // precede GenerateZrs.
  model.PrepareStream(PrepareModeOf(options));
  if (!outputFile.empty()) model.GenerateZrs(outputFile);
  // A stream goes on past what it can't read, but these files are our own.
  if (model.GetUnreadableDataCount() > 0) {
    // ConvertToStore turns this into a failed result. Thrown before the bundle is begun, it keeps
    // unreadable data from being bundled.
    throw Store::Exception("Unable to read data: " + temporaryFolder);
  }
  // The suffix goes on the folder's own name, so "/tmp/a" gives "/tmp/a.zrz", beside the folder
  // and not removed along with it.
  return options.writeZrz ? WriteBundle(model, temporaryFolder + ".zrz", options)
                          : ConversionResult{};
}

}  // namespace ZR
