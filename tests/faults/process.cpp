#include "process.h"

#include <malloc.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Null without a sanitizer.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace ZR::Testing {
namespace {

size_t EntryCount(const char* directory) {
  return static_cast<size_t>(std::ranges::distance(std::filesystem::directory_iterator(directory)));
}

// The C library keeps some freed small blocks for the thread that freed them, a few of each size,
// and counts them as allocated. How many it keeps at a moment depends on the order of what ran
// before: taking and freeing more blocks of each of those sizes than it keeps leaves it as many
// every time.
void FillFreedBlockCaches() {
  constexpr size_t kSmallest = 24, kLargest = 1032, kSizeStep = 16, kBlocks = 16;
  std::array<void* volatile, kBlocks> blocks;  // else the compiler may drop each pair
  for (size_t size = kSmallest; size <= kLargest; size += kSizeStep) {
    for (void* volatile& block : blocks) block = std::malloc(size);
    for (void* block : blocks) std::free(block);
  }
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
  FillFreedBlockCaches();
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

}  // namespace ZR::Testing
