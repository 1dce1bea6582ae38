#pragma once

#include <cstdint>

#include "base/logger.h"
#include "host/entity.h"
#include "plugin/conversion_options.h"
#include "plugin/host_services.h"

namespace ZR {

// The arguments of one conversion as the host gave them; prc2zr.h says what they mean.
struct ConversionRequest {
  Entity modelFile;
  const char* outputPath = nullptr;
  const char* format = nullptr;
  uint32_t extensionVersion = 0;
  void* extension = nullptr;
};

// Binds the host, converts in a temporary folder beside the output, removes that folder, writes the
// page if one is asked for and hands back the id records. True only when the output is complete.
bool RunConversion(const HostServices& host, const ConversionRequest& request,
                   const ConversionOptions& options, Logger& logger) noexcept;

}  // namespace ZR
