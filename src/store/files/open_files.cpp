/*
 * Keeps one atomic count for the process, which follows the lifetimes of CountedOpenFile objects,
 * and raises the soft descriptor limit when the limit is first asked for.
 */
#include "store/files/open_files.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace ZR::Store {
namespace {

constexpr rlim_t kWantedLimit = 2048;

std::atomic<int64_t> openFileCount = 0;

rlimit CurrentLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit;
}

bool RaiseLimit() {
  rlimit limit = CurrentLimit();
  if (limit.rlim_cur >= kWantedLimit) return false;
  // The soft limit can't pass the hard one: 1024 with a hard limit of 1536 becomes 1536.
  limit.rlim_cur = std::min(kWantedLimit, limit.rlim_max);
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace

int64_t OpenFileCount() { return openFileCount; }

uint32_t GetOpenFileLimit() {
  [[maybe_unused]] static const bool raisedOnce = RaiseLimit();
  // Read afresh on each call, and capped so that RLIM_INFINITY isn't cut to its low bits.
  return static_cast<uint32_t>(
      std::min<rlim_t>(CurrentLimit().rlim_cur, std::numeric_limits<uint32_t>::max()));
}

CountedOpenFile::CountedOpenFile() noexcept { ++openFileCount; }

CountedOpenFile::~CountedOpenFile() { --openFileCount; }

}  // namespace ZR::Store
