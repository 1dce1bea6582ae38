#include "process.h"

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <thread>

// Null without a sanitizer.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace ZR::Testing {
namespace {

size_t EntryCount(const char* directory) {
  return static_cast<size_t>(std::ranges::distance(std::filesystem::directory_iterator(directory)));
}

}  // namespace

size_t DescriptorCount() { return EntryCount("/proc/self/fd"); }

bool IsOnlyThread() {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (EntryCount("/proc/self/task") > 1) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

size_t HeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

}  // namespace ZR::Testing
