// A conversion that runs out of memory gives its whole content or reports the failure, and the next
// one works. Leaks are for the sanitizer to find when the program ends.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "allocation_fault.h"
#include "base/scope_exit.h"
#include "fault_test.h"
#include "prc2zr/prc2zr.h"
#include "scenes.h"

namespace ZR::Testing {
namespace {

// The plug-in in the library folder beside this program's folder, as in the build and in a copy of
// it. Not by its name alone: a sanitizer's dlopen searches no folder of this program's.
const std::string& PluginPath() {
  static const std::string path =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib" /
      ZR_PLUGIN_NAME;
  return path;
}

// The plug-in as a host has it before the first conversion, which binds the host and makes what
// lasts for the process.
class FreshPlugin {
 public:
  FreshPlugin() : module_(dlopen(PluginPath().c_str(), RTLD_NOW)) {
    Find<decltype(_InitPRC2ZRFromTarvik)>("_InitPRC2ZRFromTarvik")(StandInModule(), std::malloc,
                                                                   std::free);
  }
  FreshPlugin(const FreshPlugin&) = delete;
  FreshPlugin& operator=(const FreshPlugin&) = delete;

  ~FreshPlugin() {
    dlclose(module_);
    EXPECT_EQ(dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "it can't be unloaded";
  }

  bool HasThreadLocalData() const {
    size_t id = 0;
    return dlinfo(module_, RTLD_DI_TLS_MODID, &id) != 0 || id != 0;
  }

  bool Convert(Entity modelFile, const std::string& path) const {
    // Only the stream is diverted: a sanitizer's report still gets through.
    const ScopeExit restore([log = std::exchange(stderr, discarded_.get())] { stderr = log; });
    return use_(modelFile.handle, path.c_str(), "ZRS", 1, 0, 0, nullptr) == 1;
  }

 private:
  template <typename Function>
  Function* Find(const char* name) const {
    if (module_ == nullptr) throw std::runtime_error(dlerror());
    return reinterpret_cast<Function*>(dlsym(module_, name));
  }

  void* const module_;
  decltype(_UsePRC2ZRFromTarvik)* const use_ =
      Find<decltype(_UsePRC2ZRFromTarvik)>("_UsePRC2ZRFromTarvik");
  const std::unique_ptr<FILE, int (*)(FILE*)> discarded_{std::fopen("/dev/null", "w"), std::fclose};
};

class Memory : public FaultTest {
 protected:
  Outcome Attempt(size_t nth, bool fromThenOn, const StreamContent& whole, auto convert) {
    const bool succeeded = [&] {
      const AllocationFault fault(nth, fromThenOn);
      return convert();
    }();
    return Judge(AllocationFault::Struck(), succeeded, whole);
  }

  void SweepFirstConversions(Scene scene, size_t stride) {
    const StreamContent whole = WholeContent(scene);
    Sweep(stride, [&](size_t nth) {
      const FreshPlugin plugin;
      const auto convert = [&] { return plugin.Convert(modelFile, output); };
      Rebuild(scene);
      PlaceEarlierOutput();
      const Outcome outcome = Attempt(nth, /*fromThenOn=*/false, whole, convert);

      SCOPED_TRACE("the next conversion");
      Rebuild(scene);
      PlaceEarlierOutput();
      Judge(/*struck=*/false, convert(), whole);
      return outcome;
    });
  }

  void SweepConversions(Scene scene, size_t stride, bool fromThenOn = false) {
    const StreamContent whole = WholeContent(scene);
    Sweep(stride, [&](size_t nth) {
      Rebuild(scene);
      PlaceEarlierOutput();
      const Outcome outcome = Attempt(nth, fromThenOn, whole, [&] { return Convert(output); });
      workerFaults += AllocationFault::StruckAnotherThread();
      return outcome;
    });
  }

  size_t workerFaults = 0;
};

// The loader allocates it at a thread's first use, and ends the process when it can't.
TEST_F(Memory, ThePluginHasNoThreadLocalData) { EXPECT_FALSE(FreshPlugin().HasThreadLocalData()); }

TEST_F(Memory, Cube) { SweepFirstConversions(Sample::BuildCube, 13); }
TEST_F(Memory, Pictures) { SweepFirstConversions(BuildPictures, 23); }
TEST_F(Memory, Showcase) { SweepConversions(Sample::BuildShowcase, 37); }
TEST_F(Memory, LargeMeshes) { SweepConversions(BuildLargeMeshes, 101); }

// What cleans up after the failure has no memory either.
TEST_F(Memory, ShowcaseFromThenOn) {
  SweepConversions(Sample::BuildShowcase, 37, /*fromThenOn=*/true);
}

TEST_F(Memory, Crowd) {
  SweepConversions(BuildCrowd, 101);
  std::printf("%zu of them on a worker thread\n", workerFaults);
}

}  // namespace
}  // namespace ZR::Testing
