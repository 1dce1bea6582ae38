/*
 * Carries out waiting attaches on a thread of its own, in passes that end when the queue is empty,
 * time is up or a stop is requested. The mutex is taken anew for each request and is free during
 * the pauses, which lets the stream's thread in between.
 */
#include "stream/attach/attach_worker.h"

#include <chrono>
#include <cstddef>

#include "base/stopwatch.h"
#include "stream/attach/model_attacher.h"

namespace ZR::Store {
namespace {

constexpr std::chrono::milliseconds kPauseBetweenPasses{1};
constexpr double kLongestPassSeconds = 2;

// After this many attaches the stream gets a while to itself, to send them.
constexpr size_t kLargePass = 513;
constexpr std::chrono::milliseconds kPauseAfterLargePass{100};

}  // namespace

AttachWorker::AttachWorker(ModelAttacher& attacher, TurnTakingMutex& mutex)
    : attacher_(attacher),
      mutex_(mutex),
      thread_([this](const std::stop_token& stop) { WorkerLoop(stop); }) {}

void AttachWorker::WorkerLoop(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    RunPass(stop);
    std::this_thread::sleep_for(kPauseBetweenPasses);
  }
}

void AttachWorker::RunPass(const std::stop_token& stop) {
  const Stopwatch stopwatch;
  size_t count = 0;
  // Time and stop are checked only between requests, so one slow attach can overrun the limit.
  while (!stop.stop_requested() && stopwatch.Seconds() < kLongestPassSeconds && ProcessOne()) {
    ++count;
  }
  if (count >= kLargePass) std::this_thread::sleep_for(kPauseAfterLargePass);
}

bool AttachWorker::ProcessOne() {
  const std::lock_guard lock(mutex_);
  return attacher_.ProcessNextWithoutThrowing();
}

}  // namespace ZR::Store
