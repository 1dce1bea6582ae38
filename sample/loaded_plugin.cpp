/*
 * Opens both libraries by full path and looks up the plug-in's entry points by name, turning a
 * null from dlopen or dlsym into an exception.
 */
#include "sample/loaded_plugin.h"

#include <dlfcn.h>

#include <stdexcept>

namespace ZR::Sample {
namespace {

void* Checked(void* result) {
  if (result == nullptr) throw std::runtime_error(dlerror());
  return result;
}

void* Open(const char* name) {
  return Checked(dlopen((BuildFolder() / "lib" / name).c_str(), RTLD_NOW | RTLD_LOCAL));
}

// Function is deduced from the receiving member, so the cast follows the type that the plug-in's
// header declares.
template <typename Function>
void Find(void* library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(Checked(dlsym(library, name)));
}

}  // namespace

LoadedPlugin LoadPlugin() {
  LoadedPlugin plugin{.hostModule = Open("libstandin.so")};
  void* library = Open("libprc2zr.so");
  Find(library, "_InitPRC2ZRFromTarvik", plugin.init);
  Find(library, "_InitPRC2ZRFromTarvik2", plugin.init2);
  Find(library, "_UsePRC2ZRFromTarvik", plugin.use);
  return plugin;
}

// For a program at /x/bin/sample this gives /x.
std::filesystem::path BuildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

}  // namespace ZR::Sample
