/*
 * Gives a host plain functions to call: the two init calls store its services in one process-wide
 * record, and each conversion reads that record and passes it to the driver.
 */
#include <cstddef>

#include "plugin/driver.h"
#include "prc2zr/prc2zr.h"

// A host built separately finds these fields by offset, so a changed layout must stop the build.
static_assert(sizeof(IdRecord) == 24 && offsetof(IdRecord, nodeId) == 16);
static_assert(offsetof(TemplateArgs, templatePath) == 8);
static_assert(offsetof(UseArgs, templateArgs) == 8 && offsetof(UseArgs, idRecordCount) == 16 &&
              offsetof(UseArgs, idRecords) == 24);

namespace {

// No lock guards this, so initialise before converting.
ZR::HostServices hostServices;

}  // namespace

void _InitPRC2ZRFromTarvik(void* hostModule, void* (*allocFn)(size_t), void (*freeFn)(void*)) {
  hostServices.module = hostModule;
  hostServices.allocate = allocFn;
  hostServices.free = freeFn;
}

void _InitPRC2ZRFromTarvik2(void* (*outputAlloc)(size_t), void* /*reserved*/) {
  hostServices.allocateOutput = outputAlloc;
}

// Any nonzero flag asks for exact geometry.
uint32_t _UsePRC2ZRFromTarvik(uint64_t modelFile, const char* outputPath, const char* format,
                              int32_t flag, uint32_t extVersion, uint32_t /*reserved*/, void* ext) {
  ZR::StderrLogger logger;
  const ZR::ConversionRequest request = {ZR::Entity{modelFile}, outputPath, format, extVersion,
                                         ext};
  return ZR::RunConversion(hostServices, request, {.exactBrep = flag != 0}, logger) ? 1 : 0;
}
