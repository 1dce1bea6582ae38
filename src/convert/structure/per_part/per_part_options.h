#pragma once

#include <optional>
#include <string>

namespace ZR {

namespace Store {
class Cache;
}

// Asks for a model of its own for every part, in place of one model for everything. It belongs to
// the caller and must outlive the visitors that it is given to. Paths are UTF-8.
struct PerPartOptions {
  Store::Cache* cache = nullptr;    // creates and closes the part models
  std::string baseDirectory;        // exists already; gets a model directory for each part
  std::string zrsDirectory;         // gets "<part name>.zrs" for each part, unless it is empty
  bool quiet = false;               // forward no messages while a model is created or released
  bool writeZrz = false;            // leave a bundle in place of each model directory
  bool streamLayout = false;        // bundles are compressed instead of indexed
  bool treeMessages = false;        // forward what part trees report, which so far is nothing
  bool replace = false;             // first remove a directory or bundle that is in the way
  std::optional<bool> meshPayload;  // whether bundles hold it; by default as streamLayout says
};

}  // namespace ZR
