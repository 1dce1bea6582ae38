#include "support/plugin/reported_volume_type.h"

#include <dlfcn.h>
#include <sys/statfs.h>

#include <atomic>

namespace ZR::Testing {
namespace {

std::atomic<int64_t> reportedType = 0;

}  // namespace

void ReportVolumeType(int64_t type) { reportedType = type; }

}  // namespace ZR::Testing

// Seen from outside the program, as the build hides what it does not name.
extern "C" __attribute__((visibility("default"))) int fstatfs(int descriptor,
                                                              struct statfs* volume) {
  using Call = int (*)(int, struct statfs*);
  static const Call system = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fstatfs"));
  const int result = system(descriptor, volume);
  const int64_t type = ZR::Testing::reportedType;
  if (result == 0 && type != 0) volume->f_type = type;
  return result;
}
