#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "convert/structure/per_part/per_part_options.h"
#include "zr/store/model.h"

namespace ZR {

class LoggerMessageSink;

namespace Store {
class FileSystem;
}

// The models of per-part output: one for each part name, one open at a time. Everything given to
// the constructor is borrowed. The store's exceptions pass through.
class PartModels {
 public:
  PartModels(const PerPartOptions& options, LoggerMessageSink& sink, Store::FileSystem& fileSystem);
  PartModels(const PartModels&) = delete;
  PartModels& operator=(const PartModels&) = delete;

  // Removes the directories of the models that were packed into bundles.
  ~PartModels();

  // Creates the model of that name, which is valid until Finish. Null when the name is empty or has
  // had its model.
  Store::Model* Open(const std::string& name);
  bool IsOpen() const { return static_cast<bool>(model_); }

  // Prepares the open model, writes the files that the options ask for, and releases it.
  void Finish();

 private:
  void WriteZrs();
  void WriteBundle();

  const PerPartOptions& options_;
  LoggerMessageSink& sink_;
  Store::FileSystem& fileSystem_;
  Store::Model model_;
  std::unordered_set<std::string> names_;
  std::vector<std::string> packedDirectories_;
};

}  // namespace ZR
