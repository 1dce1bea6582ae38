// Replaces the allocation functions of the whole process, the loaded libraries' included.

#include "allocation_fault.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "standin/control.h"

// The allocator underneath is the sanitizer's where there is one, and else the C library's.
extern "C" {
// Weak, so its address is null where no sanitizer is linked in; the allocating functions below
// test for that before they pick what to call.
[[gnu::weak]] void* __interceptor_malloc(size_t);
[[gnu::weak]] void* __interceptor_calloc(size_t, size_t);
[[gnu::weak]] void* __interceptor_realloc(void*, size_t);
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {

// Shared by every thread and set up without running any code, since the loader already allocates
// before initializers run. The thread-local flag below marks the thread that made the fault.
constinit std::atomic<bool> armed, lasting, struck, struckAnotherThread;
constinit std::atomic<ptrdiff_t> allocationsToGo;
constinit thread_local bool armedHere = false;

bool Strikes() {
  if (!armed || ZR::StandIn::IsServingCall()) return false;
  // With nth = 3 the count goes 2, 1, 0 and the third allocation fails. The fourth gets -1 and
  // fails only if the fault is lasting. Spared calls return earlier and use up no count.
  const ptrdiff_t toGo = --allocationsToGo;
  if (toGo > 0 || (toGo < 0 && !lasting)) return false;
  struck = true;
  // Only operator new gets here from another thread, as the malloc family asks armedHere first.
  if (!armedHere) struckAnotherThread = true;
  errno = ENOMEM;
  return true;
}

bool StrikesCallFrom(const void* caller) {
  if (ZR::StandIn::IsServingCall()) return false;
  Dl_info library;
  // A caller that dladdr can't place is not spared, and its unfilled library is not read.
  const bool spared = dladdr(caller, &library) != 0 && std::strstr(library.dli_fname, "liblodepng");
  return !spared && Strikes();
}

// Goes beneath the malloc defined here, so that an operator new is counted once and not again as a
// malloc.
[[gnu::no_sanitize_address]] void* Allocate(size_t size) {
  return (__interceptor_malloc ? __interceptor_malloc : __libc_malloc)(size);
}

}  // namespace

namespace ZR::Testing {

AllocationFault::AllocationFault(size_t nth, bool fromThenOn) {
  allocationsToGo = static_cast<ptrdiff_t>(nth);
  lasting = fromThenOn;
  struck = struckAnotherThread = false;
  // Armed last, once the count and the flags are set, because other threads may be allocating
  // meanwhile.
  armed = armedHere = true;
}

// Clears the flag of the thread that runs it, so the fault must end on the thread that made it.
// The struck flags stay for reading afterwards.
AllocationFault::~AllocationFault() { armed = armedHere = false; }

bool AllocationFault::Struck() { return struck; }
bool AllocationFault::StruckAnotherThread() { return struckAnotherThread; }

}  // namespace ZR::Testing

// The loader calls these three before the sanitizer is ready to check anything.
#pragma GCC visibility push(default)

[[gnu::no_sanitize_address]] void* malloc(size_t size) noexcept {
  // The return address has to be taken here: inside a helper it would name this function and not
  // its caller.
  return armedHere && StrikesCallFrom(__builtin_return_address(0)) ? nullptr : Allocate(size);
}

[[gnu::no_sanitize_address]] void* calloc(size_t count, size_t size) noexcept {
  if (armedHere && StrikesCallFrom(__builtin_return_address(0))) return nullptr;
  return (__interceptor_calloc ? __interceptor_calloc : __libc_calloc)(count, size);
}

[[gnu::no_sanitize_address]] void* realloc(void* memory, size_t size) noexcept {
  // Fails before the old block is touched, so the caller still owns it, as with any failed
  // realloc.
  if (armedHere && StrikesCallFrom(__builtin_return_address(0))) return nullptr;
  return (__interceptor_realloc ? __interceptor_realloc : __libc_realloc)(memory, size);
}

// The leak checker excuses what the loader allocates, but no longer sees who is calling.
extern "C" const char* __lsan_default_suppressions() { return "leak:ld-linux"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

#pragma GCC visibility pop

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Strikes() ? nullptr : Allocate(size);
}

void* operator new(size_t size) {
  // The throwing and the array forms all end in the nothrow one, so each request is counted once.
  if (void* const memory = operator new(size, std::nothrow)) return memory;
  throw std::bad_alloc();
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}

void* operator new[](size_t size) { return operator new(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
