// A host of the plug-in. Where this builds a scene in the stand-in, a CAD application has a model
// that its SDK has loaded; the rest is the same.

#include <fmt/core.h>

#include <cstdlib>

#include "base/stopwatch.h"
#include "sample/arguments.h"
#include "sample/loaded_plugin.h"
#include "sample/peak_memory.h"
#include "sample/scenes/scenes.h"
#include "standin/control.h"

using namespace ZR::Sample;

// The function try block also covers a failed library load or scene build: the message goes to
// stderr and the status is 1.
int main(int argc, char** argv) try {
  const Arguments arguments = ParseArguments(argc, argv);
  const ZR::Entity modelFile = BuildScene(arguments.scene, arguments.size);

  const LoadedPlugin plugin = LoadPlugin();
  // The plug-in is handed this program's allocator, which is why the id records are released with
  // std::free below.
  plugin.init(plugin.hostModule, std::malloc, std::free);
  plugin.init2(std::malloc, nullptr);

  // Points into arguments, and useArgs points here in turn, so both must outlive the call to the
  // plug-in.
  const TemplateArgs templateArgs = {.templatePath = arguments.pageTemplate.c_str()};
  UseArgs useArgs = {.templateArgs = &templateArgs};
  // Both measurements start after the scene is built and the libraries are loaded, so neither cost
  // is counted.
  const PeakMemory memory;
  const ZR::Stopwatch stopwatch;
  const bool converted =
      plugin.use(modelFile.handle, arguments.output.c_str(), arguments.format.c_str(),
                 arguments.exactBrep, /*extVersion=*/1, 0, &useArgs) == 1;
  const double seconds = stopwatch.Seconds();
  // Runs after a failure too: the field starts out null, and freeing null does nothing.
  std::free(useArgs.idRecords);

  if (converted) {
    fmt::print("{}: {} bytes, {} id records, {:.3f} s, +{} MiB\n", arguments.output,
               std::filesystem::file_size(arguments.output), useArgs.idRecordCount, seconds,
               memory.MibAboveStart());
  } else {
    fmt::print(stderr, "{}: the conversion failed\n", arguments.output);
  }

  const std::vector<std::string> ledger = ZR::StandIn::Ledger();
  for (const std::string& line : ledger) fmt::print(stderr, "In the ledger: {}\n", line);
  // Ledger lines outweigh the conversion's result: the status is then 3 even if the output was
  // written.
  return !ledger.empty() ? kLedgerNotClean : converted ? kConverted : kConversionFailed;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return kConversionFailed;
}
