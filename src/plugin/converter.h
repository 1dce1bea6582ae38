#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_result.h"
#include "base/logger.h"
#include "convert/structure/id_record.h"
#include "host/owned_entity.h"
#include "host/records/structure.h"
#include "plugin/conversion_options.h"
#include "plugin/host_services.h"
#include "plugin/statistics.h"
#include "zr/store/model.h"

namespace ZR {

// One conversion of one host model: what is known of the input, and the steps that the driver takes
// with it, in the order in which they stand here.
class Converter {
 public:
  // Binds the host, unless this process has already. The logger must outlive the converter. After a
  // failure no other step may be taken.
  ConversionResult LoadHostSdk(Logger& logger, const HostServices& host);

  // The model stays the host's.
  void SetModelFile(Entity modelFile) { modelFile_ = modelFile; }

  // Learns the name and the format of the file that the first root occurrence was read from. What
  // the host can't tell stays empty.
  Status ReadInputFileInfo();
  const std::string& GetInputFileName() const { return inputFileName_; }
  FileFormat GetFileFormat() const { return fileFormat_; }

  const ModelStats& CountEntities() { return stats_ = RunInfoPass(modelFile_); }

  // Builds a new model in `temporaryFolder`, a folder that the caller has just made for it (or that
  // is made now) and removes afterwards, and writes its stream to `outputFile` unless that is
  // empty. Both are UTF-8. `idRecords` may be null. Standard exceptions become a failed result.
  ConversionResult ConvertToStore(const std::string& temporaryFolder, std::string_view outputFile,
                                  const ConversionOptions& options,
                                  std::vector<IdRecord>* idRecords);

 private:
  ConversionResult AddHostIds();
  ConversionResult WriteStore(const std::string& temporaryFolder, std::string_view outputFile,
                              const ConversionOptions& options, std::vector<IdRecord>* idRecords);

  Entity modelFile_;
  BasicOwnedEntity<&HostApiTable::KVXRWParamsPrcWriteHelperFree> prcWriteHelper_;
  LoggerMessageSink sink_;
  ModelStats stats_;
  std::string inputFileName_;
  FileFormat fileFormat_ = FileFormat::Unknown;
};

}  // namespace ZR
