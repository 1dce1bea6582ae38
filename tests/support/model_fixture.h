#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "store/model_impl.h"
#include "support/faulty_file_system.h"
#include "support/recording_sink.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR::Testing {

// A new model "model" in a temporary folder, on a disk that fails on request.
class ModelFixture : public testing::Test {
 protected:
  // The path of one of the model's files.
  std::string PathOf(std::string_view file) const { return directory + '/' + std::string(file); }

  Store::ModelTables& Tables() const { return model.Impl().Tables(); }

  void Close() { cache.CloseModel(model); }

  void Reopen(bool readOnly = false) {
    Close();
    model = cache.CreateModel(directory, readOnly);
  }

  // Opens the model with a digest that has these records after its version. This is the only way
  // to groups, instance overrides and view extras.
  void ReopenWithRecords(ByteSpan records);

  // The same, with the records that the model has now ahead of them.
  void ReopenWithMoreRecords(ByteSpan records);

  TempFolder folder;
  const std::string directory = folder / "model";
  RecordingSink sink;
  FaultyFileSystem disk;
  Store::Cache cache = Store::Cache::Create(&sink, &disk);
  Store::Model model = cache.CreateModel(directory);
};

}  // namespace ZR::Testing
