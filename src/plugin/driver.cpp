#include "plugin/driver.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/scope_exit.h"
#include "base/text.h"
#include "plugin/converter.h"
#include "plugin/html_page.h"
#include "plugin/temporary_folder.h"
#include "prc2zr/prc2zr.h"
#include "store/files/staged_file.h"

namespace ZR {
namespace {

// The extension version at which the extension is a UseArgs, and not the template's path.
constexpr uint32_t kUseArgsVersion = 1;

enum class OutputFormat { Zrs, Html };

// Nothing for a request that is refused without an attempt.
std::optional<OutputFormat> AcceptedFormat(const ConversionRequest& request) {
  if (request.outputPath == nullptr || request.format == nullptr) return std::nullopt;
  if (EqualsIgnoringCase(request.format, "ZRS")) return OutputFormat::Zrs;
  if (EqualsIgnoringCase(request.format, "HTML") && request.extensionVersion <= kUseArgsVersion) {
    return OutputFormat::Html;
  }
  return std::nullopt;
}

UseArgs* UseArgsOf(const ConversionRequest& request) {
  return request.extensionVersion == kUseArgsVersion ? static_cast<UseArgs*>(request.extension)
                                                     : nullptr;
}

const char* TemplatePathOf(const ConversionRequest& request) {
  if (request.extensionVersion != kUseArgsVersion) {
    return static_cast<const char*>(request.extension);
  }
  const UseArgs* args = UseArgsOf(request);
  return args != nullptr && args->templateArgs != nullptr ? args->templateArgs->templatePath
                                                          : nullptr;
}

// The allocator of a C++ host may throw where that of a C host gives null.
void* AllocateOutput(HostAllocate allocate, size_t size) noexcept {
  try {
    return allocate != nullptr ? allocate(size) : std::malloc(size);
  } catch (...) {
    return nullptr;
  }
}

void HandBack(const std::vector<IdRecord>& records, HostAllocate allocate, UseArgs& args) {
  args.idRecordCount = static_cast<uint32_t>(records.size());
  args.idRecords =
      static_cast<::IdRecord*>(AllocateOutput(allocate, records.size() * sizeof(::IdRecord)));
  if (args.idRecords == nullptr) return;

  ::IdRecord* next = args.idRecords;
  for (const IdRecord& record : records) {
    next->entity = record.entity.handle;
    next->context = record.context.handle;
    next->nodeId = record.node;
    ++next;
  }
}

// The name of the stream in the temporary folder, from which it reaches the output.
constexpr const char* kStreamName = "output.zrs";

bool TurnIntoPage(const PagePaths& paths, Logger& logger) {
  try {
    return WriteHtmlOutput(paths, logger);
  } catch (const std::exception&) {
    return false;  // A template that can't even be looked at is a page that was not written.
  }
}

// The stream takes the output's place; where the output could not be kept as it was, the reason is
// logged.
bool PlaceStream(Store::FileSystem& fileSystem, const Store::Path& zrsPath,
                 const Store::Path& output, Logger& logger) {
  Store::StagedFile staged(fileSystem, output);
  if (staged.CommitFrom(zrsPath)) return true;
  if (!staged.Failure().empty()) {
    logger.Log(LogLevel::Error, LogFlag::Error, L"%s", WidenUtf8(staged.Failure()));
  }
  return false;
}

bool Convert(const HostServices& host, const ConversionRequest& request,
             const ConversionOptions& options, Logger& logger) {
  Converter converter;
  if (!converter.LoadHostSdk(logger, host).Succeeded()) return false;
  converter.SetModelFile(request.modelFile);
  converter.ReadInputFileInfo();
  converter.CountEntities();

  const std::optional<OutputFormat> format = AcceptedFormat(request);
  if (!format) return false;
  const bool wantsPage = format == OutputFormat::Html;
  const char* templatePath = wantsPage ? TemplatePathOf(request) : nullptr;

  // From here on a host that asks for id records gets an array, however the conversion ends.
  UseArgs* useArgs = UseArgsOf(request);
  std::vector<IdRecord> idRecords;
  ScopeExit handBack([&] {
    if (useArgs != nullptr) HandBack(idRecords, host.allocateOutput, *useArgs);
  });
  if (!request.modelFile || *request.outputPath == '\0') return false;
  if (wantsPage && templatePath == nullptr) return false;

  // The stream is made where nothing of the user's can be, and takes the output's place, or becomes
  // the page, only once the conversion has succeeded: one that fails leaves the output as it was.
  Store::FileSystem& fileSystem = Store::FileSystem::OrDefault(options.fileSystem);
  TemporaryFolder folder(fileSystem, request.outputPath, logger);
  // Spelled as the folder that holds the output is, so that it is reached through that folder.
  const Store::Path& output = folder.OutputPath();
  const Store::Path zrsPath = folder.GetPath() / kStreamName;
  const ConversionResult result =
      converter.ConvertToStore(folder.GetPath().ToUtf8(), zrsPath.ToUtf8(), options,
                               useArgs != nullptr ? &idRecords : nullptr);
  // A folder that must stay fails the conversion too.
  bool converted = result.Succeeded() && folder.CanBeRemoved();
  if (converted) {
    // The folder is beside the output, so that the stream can usually be renamed into its place
    // rather than copied. Both folders are held, so it goes from the one to the other whoever
    // renames either meanwhile.
    converted = wantsPage ? TurnIntoPage({zrsPath, templatePath, output}, logger)
                          : PlaceStream(fileSystem, zrsPath, output, logger);
  }
  if (!folder.Remove(logger)) {
    handBack.Cancel();
    return false;
  }
  return converted;
}

}  // namespace

bool RunConversion(const HostServices& host, const ConversionRequest& request,
                   const ConversionOptions& options, Logger& logger) noexcept {
  try {
    return Convert(host, request, options, logger);
  } catch (...) {
    return false;
  }
}

}  // namespace ZR
