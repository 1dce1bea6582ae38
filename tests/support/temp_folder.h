#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace ZR::Testing {

// A new, empty folder that is removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::string& Root() const { return root_; }
  std::string operator/(std::string_view name) const { return root_ + '/' + std::string(name); }

  // The names directly inside the folder, or inside one of its subfolders, sorted.
  std::vector<std::string> Names(std::string_view subfolder = {}) const;

 private:
  std::string root_;
};

// Whole files, past the project's own file layer. Both throw on failure; writing makes the
// folders that are missing.
Bytes ReadFile(const std::string& path);
std::string ReadTextFile(const std::string& path);
void WriteFile(const std::string& path, ByteSpan bytes);
void WriteTextFile(const std::string& path, std::string_view text);

}  // namespace ZR::Testing
