/*
 * Makes a uniquely named folder under the system's temporary directory, deletes it on destruction,
 * and reads and writes whole files. The byte functions go through the text ones.
 */
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ZR::Testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() : root_(fs::temp_directory_path() / "prc2zr-XXXXXX") {
  // mkdtemp replaces the X characters in place, so root_ then holds the real path.
  if (mkdtemp(root_.data()) == nullptr) throw std::runtime_error("cannot make " + root_);
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports file errors instead of throwing them out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::vector<std::string> TempFolder::Names(std::string_view subfolder) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(*this / subfolder)) {
    names.push_back(entry.path().filename());
  }
  // A directory_iterator gives its entries in no specified order.
  std::ranges::sort(names);
  return names;
}

Bytes ReadFile(const std::string& path) {
  const std::string text = ReadTextFile(path);
  return {text.begin(), text.end()};
}

std::string ReadTextFile(const std::string& path) {
  std::string text(fs::file_size(path), '\0');
  std::ifstream file(path, std::ios::binary);
  if (!file.read(text.data(), std::ssize(text))) throw std::runtime_error("cannot read " + path);
  return text;
}

void WriteFile(const std::string& path, ByteSpan bytes) {
  WriteTextFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void WriteTextFile(const std::string& path, std::string_view text) {
  fs::create_directories(fs::absolute(path).parent_path());
  std::ofstream file(path, std::ios::binary);
  // The flush makes a late write error show here, before the destructor would swallow it.
  if (!(file << text << std::flush)) throw std::runtime_error("cannot write " + path);
}

}  // namespace ZR::Testing
